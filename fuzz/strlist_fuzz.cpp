// The key/value list on any text, read the way the program reads its stored panels, and
// comma text split and joined back.
#include <QApplication>
#include <QString>
#include <cstdlib>

#include "kelvo/controls/background.h"
#include "kelvo/support/strlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "strlist_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TStrList list;
    list.SetText(text);
    QString value;
    (void)list.GetValue("Color", value);
    (void)list.GetINT("PictureSize", 7);
    (void)list.GetBOOL("PictureCenter", true);
    list.Rewind();
    TBackGround panel;
    panel.FromStrList(list);
    while (list.GetString(value)) {
    }

    // A list joined to comma text splits back into the same items.
    const QStringList items = CommaTextToList(text);
    const QString joined = ListToCommaText(items);
    if (CommaTextToList(joined) != items) std::abort();
    return 0;
}
