// The main window's tests: one QApplication on an offscreen screen of 1024 x 768, and for
// every test process a folder of its own for the stored options and the temporary files,
// so that tests running side by side never share them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "app/tests/palette_editor_answer.h"
#include "kelvo/kelvo.h"

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    qputenv("TMPDIR", QFile::encodeName(home.path()));
    const QString screens = home.filePath("screens.json");
    QFile json(screens);
    if (!json.open(QIODevice::WriteOnly)) return 2;
    json.write(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1024, "height": 768,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    json.close();
    qputenv("QT_QPA_PLATFORM", QFile::encodeName("offscreen:configfile=" + screens));

    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath("config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath("config"));
    if (!LoadLangLocale(9)) return 2;
    PaletteEditorAnswer paletteEditor;  // a run that opens the palette editor is answered
    app.installEventFilter(&paletteEditor);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
