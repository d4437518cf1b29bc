// The main window's file browser, saving and batch mode.
#include "app/main_window.h"

#include <QDir>
#include <QFileInfo>

#include "kelvo/kelvo.h"
#include "ombrelt_version.h"

void TOmbrelt::CreateFileList() {}
void TOmbrelt::FillFileList() {}
void TOmbrelt::OnChangeFileMask() {}
void TOmbrelt::FileListChangeKindClick(QObject*) {}
void TOmbrelt::UpDirClick(QObject*) {}
void TOmbrelt::OnFileListDblClick(QObject*) {}
void TOmbrelt::SelectGIF(QObject*) {}

void TOmbrelt::PointFileListAt(const QString& file) { QDir::setCurrent(QFileInfo(file).absolutePath()); }

void TOmbrelt::SelectFileListEntry(const QString&) {}

QString TOmbrelt::FileListDirectory() const { return QDir::currentPath(); }

void TOmbrelt::PrintSelectedFile()
{
    char line[256];
    std::snprintf(line, sizeof line, "%s v%d.%d - %s", LoadDynStr(5000, InstOfLangRes).c_str(), OMBRELT_VERSION_MAJOR,
                  OMBRELT_VERSION_MINOR, FSourceName.c_str());
    Title->SetCaption(QString::fromUtf8(line));
}

void TOmbrelt::SaveFile(QObject*) {}
void TOmbrelt::SaveFileAs(QObject*) {}
bool TOmbrelt::CopyFile(const QString&, const QString&) { return false; }
void TOmbrelt::SwitchClick(QObject*) {}
void TOmbrelt::RunBatch() {}
void TOmbrelt::EnumPictures(const QString&, bool) {}
void TOmbrelt::BatchFile(const QString&) {}
