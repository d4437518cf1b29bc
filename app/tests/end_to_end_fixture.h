#pragma once
// The whole program driven the way a user drives it: the real main window, started as the
// program starts it (stored language first), clicked through its buttons and keys, with
// every message box seen and answered. Each test process gets a settings folder of its own
// (end_to_end_main.cpp), so a test starts from a first start and its close is inspectable.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "app/main_window.h"

class TEditPalette;
class TWebBtn;

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the stored language (false when that fails, as the program ends then), builds
    // and shows the main window and lets its deferred start-up run. startFile: as named on
    // the command line.
    bool Start(const QString& startFile = QString());
    // Closes the window with its exit button (the options are saved) and deletes it.
    void Close();

    TOmbrelt& W() { return *win_; }

    // A left click in the middle of the control, as the mouse gives it.
    static void Click(QWidget* w);
    static void DoubleClick(QWidget* w);
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Lets pending events and timers run for about ms milliseconds.
    static void Pump(int ms = 20);

    QString ReportText() const;
    QStringList ReportLines() const;
    QString TitleText() const;

    struct SeenBox {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    // Every message box shown since SetUp, in order.
    std::vector<SeenBox> boxes;
    // How the next yes/no boxes are answered (OK boxes are always confirmed).
    bool answerYes = true;
    // Called while a box is up, before it is answered (for clicks that arrive meanwhile).
    std::function<void()> whileBoxIsUp;
    // What the user does when a compression brings up the palette editor (manual correction
    // is on at a first start): by default the palette is taken as it is, with OK.
    std::function<void(TEditPalette&)> onPaletteEditor;
    int paletteEditorShown = 0;

    // A folder of this test's own, removed at the end.
    std::string TempDir();

private:
    std::unique_ptr<TOmbrelt> win_;
    std::string temp_;
    std::unique_ptr<QObject> editorWatch_;
};

class TExtOptions;
class TFileListBoxEx;
class TWebCbx;
enum class TFileEntryKind;

// The buttons that need an open file, and the player's, as the user sees them.
struct Buttons {
    bool press, save, saveAs, play, first, prev, next, last;
    bool operator==(const Buttons&) const = default;
};
Buttons ButtonsOf(TOmbrelt& w);
void PrintTo(const Buttons& b, std::ostream* os);

// The program started in a folder of its own and driven through its file list.
class UserScenario : public EndToEnd {
protected:
    // Starts the program in folder (the file list shows it, as for a program started there).
    void StartIn(const std::string& folder);
    TFileListBoxEx& List();
    // The row of the entry of that kind and name; -1 when the list has none.
    int RowOf(TFileEntryKind kind, const std::string& name);
    // A double click on the entry, as the mouse gives it.
    void DoubleClickEntry(TFileEntryKind kind, const std::string& name);
    void OpenFromList(const std::string& name);
    // Lines of the report that start with prefix.
    QStringList LinesStartingWith(const QString& prefix);
    // Ticks or clears an option of the advanced options dialog by clicking it there.
    void SetOption(TWebCbx* TExtOptions::*box, bool on);
};

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
bool Exists(const std::string& path);
// Text 5000 of the language loaded now.
QString Text5000();

// The path of a file of the test corpus.
std::string Corpus(const std::string& relative);
// Whole file contents; empty when it cannot be read.
std::string FileBytes(const std::string& path);
// Copies a file; false when either side fails.
bool CopyBytes(const std::string& from, const std::string& to);

// Texts in failure messages as they read.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
