#pragma once
// TFileListBoxEx: the file browser's list. One owner-drawn, sorted list of the drives (the
// places of app/drives.h), the parent folder, the subfolders and the files of the current
// folder that match the mask. It has no scroll bars of its own: a linked TSBarEx follows it.
//
// Entry texts tell their kind by their first characters, which also sort them ahead of the
// file names in this order:
//   drive      " [-" + mount point + "-] " + label
//   parent     "![..]"
//   subfolder  "\"[" + name + "]"
//   file       the file name
// Each entry also carries its kind and its name as the system spells it, so a file whose
// name looks like one of those texts is still opened as a file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QListWidget>

#include "app/drives.h"
#include "kelvo/controls/sbarex.h"

class QTimer;

enum class TFileEntryKind { Drive = 0, Parent = 1, Folder = 2, File = 3 };

class TFileListBoxEx : public QListWidget, public TSBarListLink {
    Q_OBJECT
public:
    // What the list shows: drives; the parent and subfolder entries; the file entries.
    enum : uint32_t { ModeDrives = 1, ModeFolders = 2, ModeFiles = 4, ModeFileView = ModeFolders | ModeFiles };

    // scrollBar (may be null) is not owned.
    explicit TFileListBoxEx(TSBarEx* scrollBar, QWidget* parent = nullptr);
    ~TFileListBoxEx() override;

    uint32_t Mode() const { return mode_; }
    bool DriveView() const { return (mode_ & ModeDrives) != 0; }

    // The folder shown: absolute, without a trailing '/' except for the root. The list
    // starts in the process's current folder.
    const std::string& Directory() const { return directory_; }
    // Goes to dir (relative names from the folder shown); false, with nothing changed, when
    // it is no folder that can be read. The entries are filled again by FillFileList.
    bool SetDirectory(const std::string& dir);

    // Wildcard patterns for the files, separated by ';' ("*.gif;*.bmp"); blanks around a
    // pattern do not count, patterns naming a folder are ignored, none at all means "*.*".
    const QString& Mask() const { return mask_; }
    // Takes the mask and fills the list again (unless refill is false).
    void SetMask(const QString& mask, bool refill = true);

    // Where the drives are read from (tests point it at fixtures).
    TDriveSource DriveSource;
    // The mount point of the drive holding the folder shown.
    std::string CurrentDrive() const;

    // Rebuilds the entries for the mode and selects the first.
    void FillFileList();
    // Drive view <-> file view.
    void SwitchKind();
    // The parent folder with the folder just left selected; at the root, the drive view
    // with the current drive selected. Only in the file view.
    void UpDir();
    // Opens the selected entry (the first when none is): a drive or a folder is entered, a
    // file goes to OnOpenFile.
    void OpenSelected();

    // Selects the entry of that kind and name (a file or folder name, a mount point).
    bool SelectEntry(TFileEntryKind kind, const std::string& name);
    // The full path of the selected file entry; empty when a file is not selected.
    std::string FileName() const;

    TFileEntryKind Kind(int row) const;
    std::string EntryName(int row) const;
    QString EntryText(int row) const;
    QStringList EntryTexts() const;
    // True for the entry drawn as the current drive.
    bool IsCurrentDrive(int row) const;

    // The main window draws no border around the list (0); 1 is the default frame.
    int BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int style);

    int ItemHeight() const;

    // A file entry was opened: its full path.
    std::function<void(const std::string&)> OnOpenFile;
    // A double click or Enter; empty: OpenSelected.
    std::function<void()> OnDblClick;
    // The list changed between the drive view and the file view.
    std::function<void()> OnModeChange;

    // TSBarListLink
    int ItemCount() const override { return count(); }
    int VisibleRows() const override;
    int CurrentItem() const override { return currentRow(); }
    void SetCurrentItem(int index) override;

    // Gives the scroll bar the entries, the rows that fit and the selected one.
    void Synchronise();
    QTimer* SyncTimer() const { return timer_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // Only whole entries show: what is left below the last whole row stays empty.
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void SetMode(uint32_t mode);
    void StartTimer();
    void StopTimer();
    std::vector<std::string> Patterns() const;
    void FitWholeRows();

    TSBarEx* scrollBar_;
    QTimer* timer_ = nullptr;
    uint32_t mode_ = ModeFileView;
    std::string directory_;
    QString mask_ = QStringLiteral("*.*");
    std::string currentDrive_;  // as found by the last fill
    int borderStyle_ = 1;
};
