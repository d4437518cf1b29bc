/*
 * Fills a list widget with drives, folders and files, and turns keys and clicks into moves among
 * them. A move takes two steps: SetDirectory changes only the folder, then FillFileList rebuilds
 * the rows from folder, mode and mask. The rows carry their kind and system name as item data, and
 * opening, selecting and painting go by that data. Synchronise hands the linked scroll bar the row
 * count, the visible rows and the selected row; it runs after fills, selection changes and
 * resizes, and on a timer while a key or button is held.
 */
#include "app/file_list_box.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTimer>

#include "codec/containers.h"
#include "kelvo/controls/colors.h"
#include "kelvo/controls/gradient.h"
#include "kelvo/support/enumfiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// Colours of the entries (0x00BBGGRR).
constexpr TColor kSelectedStart = 16751715, kSelectedText = 16777110;
constexpr TColor kDriveColor = 56480, kCurrentDriveColor = 61680;

// One flag for all lists: a scroll bar that moves the selection from inside Synchronise does not
// start a second round.
bool gSyncBusy = false;

QString FromSystem(const std::string& s) { return QString::fromStdString(s); }

std::string JoinPath(const std::string& dir, const std::string& name)
{
    // The root already ends in '/', so "/" and "a" give "/a" and not "//a".
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The folders of the folder, collected by a walk without recursion.
class EnumDirs : public TEnumFiles {
public:
    explicit EnumDirs(const std::string& dir) : TEnumFiles(dir + "/*.*", false) {}
    bool parent = false;
    std::vector<std::string> folders;

protected:
    bool Visit(const std::string&, const TSearchRec& e) override
    {
        if (!(e.Attr & faDirectory)) return true;
        // Only noted here; FillFileList makes the parent row from it, except at the root.
        if (e.Name == "..")
            parent = true;
        else if (e.Name != ".")
            folders.push_back(e.Name);
        return true;
    }
};

// The plain files of the folder matching one pattern.
class EnumNames : public TEnumFiles {
public:
    EnumNames(const std::string& dir, const std::string& pattern, std::set<std::string>& names)
        : TEnumFiles(dir + "/" + pattern, false), names_(names)
    {
    }

protected:
    bool Visit(const std::string&, const TSearchRec& e) override
    {
        // The set is shared by the walks of all patterns, so a file matching both "*.gif" and "a*"
        // is listed once.
        if (e.Attr & faArchive) names_.insert(e.Name);
        return true;
    }

private:
    std::set<std::string>& names_;
};

struct Entry {
    TFileEntryKind kind;
    QString text;
    std::string name;
};

// Draws each entry as the program's lists look: a blue-to-black gradient behind the
// selected one, the kind's marker character left off, drives in green and the current
// drive in yellow.
class EntryDelegate : public QStyledItemDelegate {
public:
    explicit EntryDelegate(TFileListBoxEx* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The same height for each row, as setUniformItemSizes demands and VisibleRows counts on.
        return QSize(list_->viewport()->width(), list_->ItemHeight());
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setFont(list_->font());
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        QColor text = list_->palette().color(QPalette::Text);
        if (selected) {
            TRect band{r.left() + 1, r.top() + 1, r.right(), r.bottom()};
            FillGradientRect(*p, band, kSelectedStart, clBlack, 128, true, false);
            text = ColorToQColor(kSelectedText);
        } else {
            p->fillRect(r, list_->palette().brush(QPalette::Base));
        }
        const auto kind = TFileEntryKind(index.data(kKindRole).toInt());
        QString shown = index.data(Qt::DisplayRole).toString();
        // Drops the sorting character: "![..]" is drawn as "[..]".
        if (kind != TFileEntryKind::File) shown.remove(0, 1);
        if (kind == TFileEntryKind::Drive)
            text = ColorToQColor(list_->IsCurrentDrive(index.row()) ? kCurrentDriveColor : kDriveColor);
        p->setPen(text);
        p->setBrush(Qt::NoBrush);
        p->drawText(QRect(r.left() + 2, r.top(), r.width() - 2, r.height()), Qt::AlignLeft | Qt::AlignTop,
                    shown);
        p->restore();
    }

private:
    TFileListBoxEx* list_;
};

std::string CurrentProcessFolder()
{
    std::error_code ec;
    // The error_code form gives "/" instead of an exception when the working folder has been
    // removed.
    fs::path p = fs::current_path(ec);
    return ec ? std::string("/") : p.lexically_normal().string();
}

std::string Normal(const std::string& path)
{
    // Works on the text alone and resolves no symbolic links: "/a/b/.." becomes "/a/" here and
    // "/a" after the loop.
    std::string s = fs::path(path).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s.empty() ? std::string("/") : s;
}

bool Readable(const std::string& dir)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return false;
    // Listing a folder needs read permission, reaching what is in it needs search permission.
    return ::access(dir.c_str(), R_OK | X_OK) == 0;
}

}  // namespace

TFileListBoxEx::TFileListBoxEx(TSBarEx* scrollBar, QWidget* parent)
    : QListWidget(parent), scrollBar_(scrollBar), directory_(CurrentProcessFolder())
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new EntryDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Covers moves by key, mouse and code alike; only FillFileList blocks the signal and
    // synchronises by itself.
    connect(this, &QListWidget::currentRowChanged, this, [this](int) { Synchronise(); });
}

TFileListBoxEx::~TFileListBoxEx() = default;

// At least 1, because VisibleRows and FitWholeRows divide by it.
int TFileListBoxEx::ItemHeight() const { return std::max(1, fontMetrics().height()); }

// The viewport fills the contents (no scroll bars), and unlike it the contents already have
// their size before the list is first shown.
int TFileListBoxEx::VisibleRows() const { return contentsRect().height() / ItemHeight(); }

void TFileListBoxEx::SetCurrentItem(int index)
{
    // An index outside the rows, such as -1 for no selection, changes nothing.
    if (index < 0 || index >= count()) return;
    setCurrentRow(index);
    scrollToItem(item(index));
}

void TFileListBoxEx::SetBorderStyle(int style)
{
    borderStyle_ = style;
    setFrameShape(style ? QFrame::StyledPanel : QFrame::NoFrame);
}

bool TFileListBoxEx::SetDirectory(const std::string& dir)
{
    if (dir.empty()) return false;
    // In "/home/a" the name ".." is joined to "/home/a/.." and comes out as "/home".
    const std::string target = Normal(dir[0] == '/' ? dir : JoinPath(directory_, dir));
    if (!Readable(target)) return false;
    directory_ = target;
    return true;
}

void TFileListBoxEx::SetMask(const QString& mask, bool refill)
{
    mask_ = mask;
    if (refill) FillFileList();
}

std::vector<std::string> TFileListBoxEx::Patterns() const
{
    // Blank pieces are dropped: "*.gif; ;*.bmp" gives two patterns.
    std::vector<std::string> out;
    for (const QString& part : mask_.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        // A pattern with a folder in it would list another folder's files as this one's.
        if (p.isEmpty() || p.contains(QLatin1Char('/'))) continue;
        out.push_back(p.toStdString());
    }
    if (out.empty()) out.push_back("*.*");
    return out;
}

std::string TFileListBoxEx::CurrentDrive() const
{
    // Reads the drives afresh, while currentDrive_ keeps the answer of the last fill.
    const std::vector<TDriveEntry> drives = ListDrives(DriveSource);
    const int k = DriveOfFolder(drives, directory_);
    return k < 0 ? std::string("/") : drives[size_t(k)].mountPoint;
}

void TFileListBoxEx::FillFileList()
{
    // A folder removed while it was shown: show the nearest one that is still there.
    while (directory_ != "/" && !Readable(directory_)) directory_ = Normal(fs::path(directory_).parent_path().string());

    std::vector<Entry> entries;
    const std::vector<TDriveEntry> drives = ListDrives(DriveSource);
    const int current = DriveOfFolder(drives, directory_);
    // Kept in the file view too: UpDir selects this drive at the root and OpenSelected compares
    // with it.
    currentDrive_ = current < 0 ? std::string("/") : drives[size_t(current)].mountPoint;

    if (mode_ & ModeFiles) {
        std::set<std::string> names;
        for (const std::string& pattern : Patterns()) EnumNames(directory_, pattern, names).Execute(faDirectory | faVolumeID | faSysFile);
        for (const std::string& n : names) entries.push_back({TFileEntryKind::File, FromSystem(n), n});
    }
    if (mode_ & ModeDrives)
        for (const TDriveEntry& d : drives)
            entries.push_back({TFileEntryKind::Drive, FromSystem(DriveEntryText(d)), d.mountPoint});
    if (mode_ & ModeFolders) {
        EnumDirs dirs(directory_);
        dirs.Execute(0);
        if (dirs.parent && directory_ != "/") entries.push_back({TFileEntryKind::Parent, QStringLiteral("![..]"), ".."});
        for (const std::string& n : dirs.folders)
            entries.push_back({TFileEntryKind::Folder, QStringLiteral("\"[") + FromSystem(n) + QLatin1Char(']'), n});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Kind first, then the text without regard to case. "A.gif" and "a.gif" tie there, so the
        // exact comparison settles their order and it stays the same at each fill.
        if (a.kind != b.kind) return a.kind < b.kind;
        const int c = a.text.compare(b.text, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.text < b.text;
    });

    {
        // Without the block, clear() and setCurrentRow would synchronise the scroll bar with a
        // half-built list; the call after this block does it once.
        const QSignalBlocker block(this);
        clear();
        for (const Entry& e : entries) {
            auto* it = new QListWidgetItem(e.text);
            it->setData(kKindRole, int(e.kind));
            // Kept as bytes, since a name that is not valid UTF-8 would not survive the trip
            // through QString.
            it->setData(kNameRole, QByteArray::fromStdString(e.name));
            addItem(it);
        }
        if (count()) setCurrentRow(0);
    }
    Synchronise();
    viewport()->update();
}

void TFileListBoxEx::SetMode(uint32_t mode)
{
    if (mode == mode_) return;
    mode_ = mode;
    // The rows still belong to the old mode at this point; callers fill the list afterwards.
    if (OnModeChange) OnModeChange();
}

void TFileListBoxEx::SwitchKind()
{
    SetMode(DriveView() ? ModeFileView : ModeDrives);
    FillFileList();
}

void TFileListBoxEx::UpDir()
{
    if (!(mode_ & ModeFolders)) return;
    if (directory_ != "/") {
        const fs::path here(directory_);
        // From "/home/a" the list goes to "/home" with the row "a" selected. An unreadable parent
        // leaves everything as it was.
        const std::string left = here.filename().string();
        if (!SetDirectory(here.parent_path().string())) return;
        FillFileList();
        SelectEntry(TFileEntryKind::Folder, left);
        return;
    }
    SetMode(ModeDrives);
    FillFileList();
    // Must follow the fill, as SelectEntry searches the rows that exist.
    SelectEntry(TFileEntryKind::Drive, currentDrive_);
}

void TFileListBoxEx::OpenSelected()
{
    if (currentRow() < 0) {
        if (!count()) return;
        setCurrentRow(0);
    }
    const int row = currentRow();
    const std::string name = EntryName(row);
    switch (Kind(row)) {
    case TFileEntryKind::Drive:
        // Picking the drive already in use returns to the folder shown before, not to the top of
        // that drive.
        if (name != currentDrive_) SetDirectory(name);
        SetMode(ModeFileView);
        FillFileList();
        break;
    case TFileEntryKind::Parent:
        UpDir();
        break;
    case TFileEntryKind::Folder:
        // A folder that cannot be entered leaves the rows and the selection alone.
        if (SetDirectory(JoinPath(directory_, name))) FillFileList();
        break;
    case TFileEntryKind::File:
        if (OnOpenFile) OnOpenFile(JoinPath(directory_, name));
        break;
    }
}

bool TFileListBoxEx::SelectEntry(TFileEntryKind kind, const std::string& name)
{
    for (int i = 0; i < count(); ++i)
        if (Kind(i) == kind && EntryName(i) == name) {
            SetCurrentItem(i);
            return true;
        }
    // A miss keeps the earlier selection.
    return false;
}

std::string TFileListBoxEx::FileName() const
{
    const int row = currentRow();
    if (row < 0 || Kind(row) != TFileEntryKind::File) return std::string();
    return JoinPath(directory_, EntryName(row));
}

TFileEntryKind TFileListBoxEx::Kind(int row) const
{
    const QListWidgetItem* it = item(row);
    // A row that does not exist counts as a file with an empty name, so callers check the row
    // number first.
    return it ? TFileEntryKind(it->data(kKindRole).toInt()) : TFileEntryKind::File;
}

std::string TFileListBoxEx::EntryName(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->data(kNameRole).toByteArray().toStdString() : std::string();
}

QString TFileListBoxEx::EntryText(int row) const
{
    const QListWidgetItem* it = item(row);
    return it ? it->text() : QString();
}

QStringList TFileListBoxEx::EntryTexts() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i) out << item(i)->text();
    return out;
}

bool TFileListBoxEx::IsCurrentDrive(int row) const
{
    return Kind(row) == TFileEntryKind::Drive && EntryName(row) == currentDrive_;
}

void TFileListBoxEx::Synchronise()
{
    TNotReent guard(gSyncBusy);
    if (!guard.entered() || !scrollBar_) return;
    // The bar may be linked to another window, whose figures must not be overwritten.
    if (scrollBar_->LinkToWin() == this) scrollBar_->CallbackSynchr(count(), VisibleRows(), currentRow());
}

void TFileListBoxEx::StartTimer()
{
    if (!timer_) {
        timer_ = new QTimer(this);
        // While a key or button is held the list can scroll without a new selection, so the bar is
        // brought up to date every 30 ms.
        timer_->setInterval(30);
        connect(timer_, &QTimer::timeout, this, &TFileListBoxEx::Synchronise);
    }
    timer_->start();
}

void TFileListBoxEx::StopTimer()
{
    if (timer_) timer_->stop();
    // Catches what moved after the last tick.
    Synchronise();
}

void TFileListBoxEx::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter opens the entry as a double click on it does.
        const QListWidgetItem* it = currentItem();
        // The double click handler finds the row again from this point; with no current row, (2,
        // 2) lies in the topmost one.
        const QPointF at = it ? QPointF(visualItemRect(it).center()) : QPointF(2, 2);
        QCoreApplication::postEvent(viewport(), new QMouseEvent(QEvent::MouseButtonDblClick, at,
                                                                viewport()->mapToGlobal(at), Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Backspace && e->modifiers() == Qt::NoModifier) {
        UpDir();
        e->accept();
        return;
    }
    QListWidget::keyPressEvent(e);
    // Started after the base class has moved the selection, to follow the list while the key
    // repeats.
    StartTimer();
}

void TFileListBoxEx::keyReleaseEvent(QKeyEvent* e)
{
    QListWidget::keyReleaseEvent(e);
    StopTimer();
}

void TFileListBoxEx::mousePressEvent(QMouseEvent* e)
{
    QListWidget::mousePressEvent(e);
    StartTimer();
}

void TFileListBoxEx::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    StopTimer();
}

// A height of 100 with rows of 15 leaves a margin of 10 below six whole rows. The contents
// rectangle does not depend on the viewport margins, so repeated calls give the same result.
void TFileListBoxEx::FitWholeRows() { setViewportMargins(0, 0, 0, contentsRect().height() % ItemHeight()); }

void TFileListBoxEx::resizeEvent(QResizeEvent* e)
{
    FitWholeRows();
    QListWidget::resizeEvent(e);
    Synchronise();
}

void TFileListBoxEx::changeEvent(QEvent* e)
{
    QListWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Row height follows the font, so margin, layout and visible rows are all worked out
        // again.
        FitWholeRows();
        doItemsLayout();
        Synchronise();
    }
}

void TFileListBoxEx::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const int row = indexAt(e->position().toPoint()).row();
    // A double click below the last row keeps the selection, and OpenSelected then opens that
    // entry.
    if (row >= 0) setCurrentRow(row);
    if (OnDblClick)
        OnDblClick();
    else
        OpenSelected();
}
