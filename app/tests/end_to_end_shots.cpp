// ombrelt-form-shots DIR GIF: every form of the program on the screen of a real X server
// (run it under Xvfb), in English and then in Russian, each saved as DIR/NAME-LANG.png to be
// looked over: the main window with GIF compressed, the advanced options dialog, the about
// box, the palette editor and the wait message. DIR/window.png is the main window in English for the README.
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/ext_options.h"
#include "app/main_window.h"
#include "app/options_store.h"
#include "app/wait_message.h"
#include "kelvo/kelvo.h"
#include "palette/edit_palette.h"

namespace {

QString g_dir;

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

// What the X server shows of the widget's window, frame and all.
bool Shot(QWidget* w, const QString& name)
{
    QScreen* screen = w->screen();
    if (!screen) return false;
    const QRect r = w->window()->frameGeometry();
    const QPixmap all = screen->grabWindow(0);
    const QString path = QDir(g_dir).filePath(name + ".png");
    const bool ok = all.copy(r).save(path);
    std::printf("%s %s (%dx%d at %d,%d)\n", ok ? "wrote" : "could not write", qPrintable(path), r.width(), r.height(),
                r.x(), r.y());
    return ok;
}

// Clicks the button that opens a modal form, shoots the form once it is up, then closes it.
void ShootModal(QWidget* opener, const QString& name)
{
    QTimer::singleShot(400, [name] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            Shot(modal, name);
            modal->close();
        } else {
            std::printf("no form came up for %s\n", qPrintable(name));
        }
    });
    QTest::mouseClick(opener, Qt::LeftButton, Qt::NoModifier, opener->rect().center());
    Pump(200);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: ombrelt-form-shots DIR GIF\n");
        return 2;
    }
    g_dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_dir);
    const QString gif = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();

    if (!LoadLangLocale(StoredLanguage())) return 1;
    SetDefaultTitle("Ombrelt");
    TOmbrelt w(gif);
    w.show();
    Pump(1500);
    // The window is what the pictures show: the palette editor stays closed on this run.
    ExtOptions->cbxManualEditPalette->SetChecked(false);
    if (w.btnPress->isEnabled()) QTest::mouseClick(w.btnPress, Qt::LeftButton, Qt::NoModifier, w.btnPress->rect().center());
    Pump(1500);
    Shot(&w, "window");

    for (const char* lang : {"en", "ru"}) {
        Shot(&w, QString("main-") + lang);
        ShootModal(w.webAdvanced, QString("options-") + lang);
        ShootModal(w.webAbout2, QString("about-") + lang);
        {
            // The palette editor as a compression run shows it: 40 colours of a ramp.
            uint8_t palette[256 * 3] = {};
            uint32_t usage[256] = {};
            for (int i = 0; i < 40; ++i) {
                palette[3 * i] = uint8_t(i * 6);
                palette[3 * i + 1] = uint8_t(200 - i * 4);
                palette[3 * i + 2] = uint8_t(60 + i * 4);
                usage[i] = uint32_t(i + 1);
            }
            TEditPalette editor(&w);
            const QString name = QString("palette-") + lang;
            QTimer::singleShot(400, [&editor, name] {
                Shot(&editor, name);
                editor.ClickCancel();
            });
            editor.Execute(palette, 40, usage, false);
        }
        QTest::mouseClick(w.webRusLat, Qt::LeftButton, Qt::NoModifier, w.webRusLat->rect().center());
        Pump(500);
    }
    // The wait message of the slow steps, with the longest of their texts.
    TWaitMessage* wait = ShowWaitMessage(&w, "JPEG > GIF");
    Pump(300);
    Shot(wait, "wait");
    delete wait;
    w.close();
    return 0;
}
