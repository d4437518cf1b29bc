// Until the main window exists the program shows a placeholder that says so.
#include <QApplication>
#include <QLabel>

#include "ombrelt_version.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Ombrelt v4.2 (" OMBRELT_VERSION ")\n\n"
                                "The main window is not built yet.\n"
                                "Use ombrelt-cli for the codec and the optimiser."));
    label.setAlignment(Qt::AlignCenter);
    label.setWindowTitle(QStringLiteral("Ombrelt v4.2"));
    label.resize(420, 160);
    label.show();
    return app.exec();
}
