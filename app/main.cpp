// The program: the language first, then the main window.
#include <QApplication>

#include "app/main_window.h"
#include "kelvo/kelvo.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!LoadLangLocale(Language)) return -1;
    const QStringList args = app.arguments();
    TOmbrelt window(args.size() > 1 ? args.at(1) : QString());
    window.show();
    return app.exec();
}
