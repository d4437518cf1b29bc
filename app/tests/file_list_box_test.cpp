// The file browser's list over a temporary folder tree: entry texts and order, the mask,
// going up, the drive view, opening entries, Enter, drawing and the linked scroll bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "app/file_list_box.h"
#include "kelvo/controls/colors.h"
#include "kelvo/controls/gradient.h"

namespace fs = std::filesystem;

namespace {

// Runs the file list over a folder tree and a mounts file made anew for each test in a temporary
// directory. The tests move about with SetDirectory, OpenSelected, UpDir and SwitchKind, then
// compare the entry texts, whose leading characters show the kind of entry: parent, folder, file
// or drive. In drive view the list shows mount points instead of a folder's contents. Key events
// are sent directly, but Enter only posts its action, so those tests must process events before
// checking the outcome.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Press and release are separate events, so a test can look at the list while a key is held down.
void Key(QWidget& w, int key, QEvent::Type type)
{
    QKeyEvent e(type, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

void Press(QWidget& w, int key)
{
    Key(w, key, QEvent::KeyPress);
    Key(w, key, QEvent::KeyRelease);
}

class FileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on a half-built tree.
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path().toStdString();
        top = root + "/pics";
        // Names of mixed case are used on purpose by the sorting checks, and /home/alice/work
        // gives a folder that lies below two drives at once.
        for (const char* d : {"/pics/sub1", "/pics/Sub2", "/pics/sub1/inner", "/home/alice/work", "/etc"})
            fs::create_directories(root + d);
        for (const char* f : {"b.gif", "A.GIF", "c.bmp", "d.jpg", "e.jpeg", "notes.txt", "sub1/in.gif"})
            Touch(top + "/" + f);
        // Two mounts are listed, but the drive view is expected to show / and the home folder and
        // to leave out proc.
        std::ofstream(root + "/mounts") << "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n";
        list.DriveSource.mountsFile = root + "/mounts";
        // This folder does not exist, so no volume labels are found.
        list.DriveSource.byLabelDir = root + "/no-labels";
        list.DriveSource.home = root + "/home/alice";
        list.resize(200, 10 * list.ItemHeight());
        // The mask leaves out notes.txt, which then shows up only in tests that widen it.
        list.SetMask("*.gif;*.bmp;*.jpg;*.jpeg");
        ASSERT_TRUE(list.SetDirectory(top));
        list.FillFileList();
    }

    std::string Home() const { return root + "/home/alice"; }

    // Declared before the list, so the list is destroyed first and the folder is removed after it.
    QTemporaryDir tmp;
    std::string root, top;
    TFileListBoxEx list{nullptr};
};

TEST_F(FileListTest, EntriesComeAsParentFoldersThenFilesEachSorted)
{
    // Sorting ignores case: by character code Sub2 would come before sub1, since capitals sort
    // first. Folders stay ahead of files whatever their names.
    const QStringList expected = {"![..]", "\"[sub1]", "\"[Sub2]", "A.GIF", "b.gif", "c.bmp", "d.jpg", "e.jpeg"};
    EXPECT_EQ(list.EntryTexts(), expected);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.Kind(0), TFileEntryKind::Parent);
    EXPECT_EQ(list.Kind(1), TFileEntryKind::Folder);
    EXPECT_EQ(list.Kind(3), TFileEntryKind::File);
}

TEST_F(FileListTest, MaskDecidesTheFilesAndKeepsTheFolders)
{
    struct Case {
        QString mask;
        QStringList files;
    } cases[] = {
        {"*.gif", {"A.GIF", "b.gif"}},
        {" *.BMP ; *.jpeg ", {"c.bmp", "e.jpeg"}},
        {"*.gif;*.GIF", {"A.GIF", "b.gif"}},
        {"*.xyz", {}},
        {"../*;sub1/*", {"A.GIF", "b.gif", "c.bmp", "d.jpg", "e.jpeg", "notes.txt"}},  // no other folder's files
        {"", {"A.GIF", "b.gif", "c.bmp", "d.jpg", "e.jpeg", "notes.txt"}},
        {"?.gif", {"A.GIF", "b.gif"}},
    };
    for (const Case& c : cases) {
        // No FillFileList follows: setting the mask rebuilds the entries by itself.
        list.SetMask(c.mask);
        QStringList expected = {"![..]", "\"[sub1]", "\"[Sub2]"};
        expected += c.files;
        EXPECT_EQ(list.EntryTexts(), expected) << c.mask.toStdString();
    }
}

TEST_F(FileListTest, OnlyPlainFilesAreListed)
{
    // The pipe's name fits the mask, so it can be left out only because of its file type. The
    // folder x.gif also fits, but must appear among the folders.
    ASSERT_EQ(::mkfifo((top + "/pipe.gif").c_str(), 0600), 0);
    fs::create_directory(top + "/x.gif");
    list.SetMask("*.gif");
    const QStringList expected = {"![..]", "\"[sub1]", "\"[Sub2]", "\"[x.gif]", "A.GIF", "b.gif"};
    EXPECT_EQ(list.EntryTexts(), expected);
}

TEST_F(FileListTest, OpeningAFolderAndGoingUpSelectsTheFolderLeft)
{
    ASSERT_TRUE(list.SelectEntry(TFileEntryKind::Folder, "Sub2"));
    list.OpenSelected();
    EXPECT_EQ(list.Directory(), top + "/Sub2");
    // An empty folder still offers the way up.
    EXPECT_EQ(list.EntryTexts(), QStringList{"![..]"});
    list.UpDir();
    EXPECT_EQ(list.Directory(), top);
    EXPECT_EQ(list.EntryText(list.currentRow()), "\"[Sub2]");

    // The parent entry goes up the same way, and so does Backspace.
    ASSERT_TRUE(list.SelectEntry(TFileEntryKind::Folder, "sub1"));
    list.OpenSelected();
    ASSERT_EQ(list.Directory(), top + "/sub1");
    ASSERT_EQ(list.EntryText(0), "![..]");
    list.setCurrentRow(0);
    list.OpenSelected();
    EXPECT_EQ(list.Directory(), top);
    EXPECT_EQ(list.EntryText(list.currentRow()), "\"[sub1]");
    // Nothing is selected first: this relies on the step up having left sub1 selected, so opening
    // goes straight back into it.
    list.OpenSelected();
    Press(list, Qt::Key_Backspace);
    EXPECT_EQ(list.Directory(), top);
    EXPECT_EQ(list.EntryText(list.currentRow()), "\"[sub1]");
}

TEST_F(FileListTest, AtTheRootUpShowsTheDrivesWithTheCurrentOneSelected)
{
    int modeChanges = 0;
    list.OnModeChange = [&] { ++modeChanges; };
    ASSERT_TRUE(list.SetDirectory("/"));
    list.FillFileList();
    // This is the real root of the machine running the test, so the other entries are not
    // compared.
    EXPECT_FALSE(list.EntryTexts().contains("![..]"));
    list.UpDir();
    EXPECT_TRUE(list.DriveView());
    EXPECT_EQ(modeChanges, 1);
    // The home folder counts as a drive of its own beside the mounted root.
    const QStringList expected = {" [-/-] ", QString::fromStdString(" [-" + Home() + "-] ")};
    EXPECT_EQ(list.EntryTexts(), expected);
    EXPECT_EQ(list.EntryText(list.currentRow()), " [-/-] ");
    EXPECT_TRUE(list.IsCurrentDrive(0));
    EXPECT_FALSE(list.IsCurrentDrive(1));
    // Up does nothing in the drive view.
    list.UpDir();
    EXPECT_TRUE(list.DriveView());
    EXPECT_EQ(list.count(), 2);
}

TEST_F(FileListTest, DriveEntriesSwitchBackToTheFileView)
{
    ASSERT_TRUE(list.SetDirectory(Home() + "/work"));
    list.SwitchKind();
    ASSERT_TRUE(list.DriveView());
    // The folder lies under both / and the home folder, and the longer, closer match wins.
    EXPECT_EQ(list.CurrentDrive(), Home());
    ASSERT_TRUE(list.SelectEntry(TFileEntryKind::Drive, Home()));
    EXPECT_TRUE(list.IsCurrentDrive(list.currentRow()));
    // The current drive keeps the folder shown.
    list.OpenSelected();
    EXPECT_FALSE(list.DriveView());
    EXPECT_EQ(list.Directory(), Home() + "/work");

    // Another drive goes to its mount point.
    list.SwitchKind();
    ASSERT_TRUE(list.SelectEntry(TFileEntryKind::Drive, "/"));
    list.OpenSelected();
    EXPECT_FALSE(list.DriveView());
    EXPECT_EQ(list.Directory(), "/");

    // The switch goes both ways.
    list.SwitchKind();
    EXPECT_TRUE(list.DriveView());
    list.SwitchKind();
    EXPECT_FALSE(list.DriveView());
    EXPECT_EQ(list.Directory(), "/");
}

TEST_F(FileListTest, EnterAndDoubleClickOpenTheSelectedEntry)
{
    std::vector<std::string> opened;
    list.OnOpenFile = [&](const std::string& path) { opened.push_back(path); };
    ASSERT_TRUE(list.SelectEntry(TFileEntryKind::File, "b.gif"));
    Press(list, Qt::Key_Return);
    // Must be checked before events are processed; afterwards the posted double click has been
    // handled and the file opened.
    EXPECT_TRUE(opened.empty()) << "Enter posts the double click";
    QApplication::processEvents();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], top + "/b.gif");
    EXPECT_EQ(list.FileName(), top + "/b.gif");

    // Enter on a folder enters it.
    ASSERT_TRUE(list.SelectEntry(TFileEntryKind::Folder, "sub1"));
    // Key_Enter is the key on the number pad; Key_Return above is the main one.
    Press(list, Qt::Key_Enter);
    QApplication::processEvents();
    EXPECT_EQ(list.Directory(), top + "/sub1");
    // After entering a folder no file is selected, so there is no file name.
    EXPECT_EQ(list.FileName(), "");

    // With nothing selected, the first entry is opened; an empty list does nothing.
    list.SetMask("*.gif");
    list.setCurrentRow(-1);
    list.OpenSelected();
    // The first entry in sub1 is the parent, so opening with no selection goes up.
    EXPECT_EQ(list.Directory(), top);
    opened.clear();
    // Removes the items without changing the folder, so OpenSelected finds no entry to fall back
    // on.
    list.clear();
    list.OpenSelected();
    EXPECT_TRUE(opened.empty());
}

TEST_F(FileListTest, AFolderThatCannotBeEnteredChangesNothing)
{
    EXPECT_FALSE(list.SetDirectory(top + "/missing"));
    // An existing plain file is refused like a missing path or an empty one, and the folder stays
    // as it was.
    EXPECT_FALSE(list.SetDirectory(top + "/b.gif"));
    EXPECT_FALSE(list.SetDirectory(""));
    EXPECT_EQ(list.Directory(), top);
    // A relative path starts from the current folder, and ".." is resolved: sub1/inner/.. ends at
    // sub1.
    EXPECT_TRUE(list.SetDirectory("sub1/inner/.."));
    EXPECT_EQ(list.Directory(), top + "/sub1");
}

TEST_F(FileListTest, AFolderRemovedWhileShownGivesWayToItsParent)
{
    ASSERT_TRUE(list.SetDirectory(top + "/sub1/inner"));
    fs::remove_all(top + "/sub1");
    list.FillFileList();
    // Both inner and sub1 are gone, so the list climbs two levels, to the nearest folder that
    // still exists.
    EXPECT_EQ(list.Directory(), top);
    EXPECT_EQ(list.EntryTexts().first(), "![..]");
}

TEST_F(FileListTest, DrawsSelectionGradientAndDriveColours)
{
    QFont f = list.font();
    f.setPixelSize(14);
    list.setFont(f);
    QPalette pal = list.palette();
    // A black base and one fixed text colour let the checks below look for exact pixel colours.
    pal.setColor(QPalette::Base, Qt::black);
    pal.setColor(QPalette::Text, ColorToQColor(16760445));
    list.setPalette(pal);
    list.SetBorderStyle(0);
    // Sized after the font is set, because the row height may depend on it.
    list.resize(240, 6 * list.ItemHeight());
    list.SetMask("*.gif");
    list.show();
    ASSERT_EQ(list.currentRow(), 0);

    // One exact match in the row is enough: the smoothed edges of letters blend with the
    // background, but a solid stroke keeps the pure colour.
    auto rowHas = [&](const QImage& img, int row, TColor c) {
        const QColor want = ColorToQColor(c);
        const QRect r = list.visualItemRect(list.item(row));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixelColor(x, y) == want) return true;
        return false;
    };
    QImage img = list.viewport()->grab().toImage();
    const QRect sel = list.visualItemRect(list.item(0));
    // The selected entry: light blue to black, top to bottom, 1 pixel inside its rectangle.
    QImage ref(img.size(), QImage::Format_RGB32);
    ref.fill(Qt::black);
    {
        QPainter p(&ref);
        // The last column and row are not filled, as the black pixel checked at sel.bottom()
        // shows, so passing right and bottom unchanged leaves one pixel free on those sides, to
        // match the +1 on the other two.
        FillGradientRect(p, TRect{sel.left() + 1, sel.top() + 1, sel.right(), sel.bottom()}, 16751715, clBlack, 128,
                         true, false);
    }
    const int x = sel.right() - 1;  // right of the text
    for (int y = sel.top() + 1; y < sel.bottom(); ++y) EXPECT_EQ(img.pixelColor(x, y), ref.pixelColor(x, y)) << y;
    // Comparing with the reference alone would also pass if both images had stayed black; these
    // limits prove that the gradient really runs from light to dark.
    EXPECT_GT(img.pixelColor(x, sel.top() + 1).blue(), 200);
    EXPECT_LT(img.pixelColor(x, sel.bottom() - 1).blue(), 60);
    EXPECT_EQ(img.pixelColor(sel.left(), sel.top()), QColor(Qt::black)) << "the gradient stops 1 pixel inside";
    EXPECT_EQ(img.pixelColor(x, sel.bottom()), QColor(Qt::black));
    EXPECT_TRUE(rowHas(img, 1, 16760445)) << "other entries in the font's colour";

    list.SetDirectory(Home());
    list.SwitchKind();
    ASSERT_EQ(list.count(), 2);
    // With the selection cleared no gradient lies over the rows, so the text colours can be
    // compared.
    list.setCurrentRow(-1);
    img = list.viewport()->grab().toImage();
    const int current = list.IsCurrentDrive(0) ? 0 : 1;
    // The current drive and the other one have different text colours, and each row is also
    // checked not to contain the other's colour.
    EXPECT_TRUE(rowHas(img, current, 61680));
    EXPECT_FALSE(rowHas(img, current, 56480));
    EXPECT_TRUE(rowHas(img, 1 - current, 56480));
    EXPECT_FALSE(rowHas(img, 1 - current, 61680));
}

TEST_F(FileListTest, LinkedScrollBarFollowsTheListAndMovesIt)
{
    TSBarEx bar;
    bar.SetKind(TSBarExOrientation::sbeVertical);
    bar.resize(15, 100);
    // Declared after the bar it is given, so it is destroyed first.
    TFileListBoxEx linked(&bar);
    linked.DriveSource = list.DriveSource;
    linked.SetBorderStyle(0);
    linked.resize(200, 3 * linked.ItemHeight());
    bar.SetLinkToWin(&linked);
    linked.SetMask("*.*");
    ASSERT_TRUE(linked.SetDirectory(top));
    linked.FillFileList();
    // One parent entry, two folders and all six files, as "*.*" also takes in notes.txt.
    ASSERT_EQ(linked.count(), 9);
    // The bar counts rows from 0, so nine entries give a maximum of 8, and the page is the three
    // rows that fit.
    EXPECT_EQ(bar.Max(), 8);
    EXPECT_EQ(bar.PageSize, 3);
    EXPECT_EQ(bar.Position(), 0);

    // A held key runs the 30 ms timer; letting go stops it and synchronises.
    Key(linked, Qt::Key_Down, QEvent::KeyPress);
    ASSERT_NE(linked.SyncTimer(), nullptr);
    EXPECT_TRUE(linked.SyncTimer()->isActive());
    EXPECT_EQ(linked.SyncTimer()->interval(), 30);
    Key(linked, Qt::Key_Down, QEvent::KeyRelease);
    EXPECT_FALSE(linked.SyncTimer()->isActive());
    // No events were processed in between, so the timer never ticked; the release alone brought
    // the bar to row 1.
    EXPECT_EQ(bar.Position(), 1);

    // Only whole rows show, whatever the height.
    linked.resize(200, 3 * linked.ItemHeight() + linked.ItemHeight() / 2);
    linked.show();
    // The height given is three and a half rows, and the half row is cut from the viewport.
    EXPECT_EQ(linked.viewport()->height(), 3 * linked.ItemHeight());
    EXPECT_EQ(bar.PageSize, 3);
    // A larger font keeps whole rows too.
    QFont big = linked.font();
    big.setPixelSize(linked.ItemHeight() * 2);
    linked.setFont(big);
    // The row height may change with the font, so the check asks for a whole number of rows and
    // not for a fixed count.
    EXPECT_EQ(linked.viewport()->height() % linked.ItemHeight(), 0);
    EXPECT_EQ(bar.PageSize, linked.viewport()->height() / linked.ItemHeight());
    linked.setFont(QFont());

    // Moving the bar moves the selection.
    bar.SetPosition(6);
    EXPECT_EQ(linked.currentRow(), 6);
    // A shorter list narrows the bar.
    linked.SetMask("*.gif");
    // The parent, two folders and two GIFs make five entries, so the maximum is 4. The old
    // position 6 no longer exists, and the bar starts again at 0.
    EXPECT_EQ(bar.Max(), 4);
    EXPECT_EQ(bar.Position(), 0);
}

}  // namespace
