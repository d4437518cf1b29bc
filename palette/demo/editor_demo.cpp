// A manual look at the palette editor: a window standing in for the main window and the
// editor over it with a palette of 200 colours, a few of them selected.
// Build with -DOMBRELT_PALETTE_DEMO=ON; run build/bin/palette-editor-demo [9|25].
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "kelvo/kelvo.h"
#include "palette/edit_palette.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadLangLocale(argc > 1 ? std::atoi(argv[1]) : 25);
    QWidget main;
    main.setGeometry(40, 40, 900, 640);
    main.show();
    TEditPalette editor(&main);
    uint8_t palette[768];
    uint32_t usage[256] = {};
    for (int k = 0; k < 200; ++k) {
        palette[3 * k] = uint8_t((k * 37) % 256);
        palette[3 * k + 1] = uint8_t((k * 91) % 256);
        palette[3 * k + 2] = uint8_t((k * 53) % 256);
        usage[k] = uint32_t(k % 17);
    }
    QTimer::singleShot(200, [&] {
        editor.CellClick(10, Qt::ControlModifier);
        editor.CellClick(20, Qt::ControlModifier);
        editor.CellClick(30, Qt::ControlModifier);
        editor.ShowComponents(30);
    });
    editor.Execute(palette, 200, usage, true);
    return 0;
}
