/*
 * Formats a printf text and shows it as a modal Qt message box, or writes it to standard error
 * when there is no QApplication. The variadic functions share Format for the text, and all but
 * fdbg, which appends to a file, pass it on to Show. Show combines the style with the extra flags,
 * translates it to Qt and the button pressed back to a number. Default title, extra flags and hook
 * are shared by all boxes and have no lock.
 */
#include "kelvo/support/msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "kelvo/support/langfile.h"

namespace {

constexpr size_t kTextBuffer = 4096;
constexpr size_t kTitleChars = 32;

// A static inside a function is made on first use, so it is ready even for a call during static
// initialisation elsewhere; Hook does the same.
std::string& DefaultTitle()
{
    static std::string title;
    return title;
}
unsigned g_extFlag = 0;
MsgBoxHook& Hook()
{
    static MsgBoxHook hook;
    return hook;
}

// printf, then cut to 4095 characters (whole UTF-8 characters, not bytes).
std::string Format(const char* fmt, va_list args)
{
    // The first vsnprintf uses up args, so the copy for a second pass must be taken before it.
    va_list again;
    va_copy(again, args);
    char buf[kTextBuffer];
    int n = std::vsnprintf(buf, sizeof buf, fmt ? fmt : "", args);
    std::string text;
    // n does not count the closing zero byte, so 4095 still fits and 4096 needs the second pass. A
    // negative n, a formatting error, leaves the text empty.
    if (n >= 0 && size_t(n) < sizeof buf) {
        text.assign(buf, size_t(n));
    } else if (n >= 0) {
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), fmt, again);
        text.resize(size_t(n));
    }
    va_end(again);
    return Utf8Left(text, kTextBuffer - 1);
}

int Show(unsigned style, const char* title, const std::string& text)
{
    style |= g_extFlag | MB_TASKMODAL;
    // Only a null title takes the default; an empty one stays empty.
    std::string caption = title ? std::string(title) : DefaultTitle();
    unsigned buttons = style & 0x0F;
    bool yesNo = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;

    // A plain QCoreApplication is not enough for widgets, hence the cast and not just a null test.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return yesNo ? IDNO : IDOK;
    }

    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    // The icon is compared as a whole number, not bit by bit, because 0x30 contains both 0x10 and
    // 0x20. Style 36 is 0x24: question icon here, Yes/No in the low four bits.
    switch (style & 0xF0) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case MB_OKCANCEL: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNOCANCEL: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_YESNO: set = QMessageBox::Yes | QMessageBox::No; break;
    default: set = QMessageBox::Ok; break;
    }
    box.setStandardButtons(set);
    // Makes Escape and closing the window count as No.
    if (buttons == MB_YESNO) box.setEscapeButton(QMessageBox::No);
    box.setWindowModality((style & MB_TASKMODAL) ? Qt::ApplicationModal : Qt::WindowModal);
    if (style & MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // Has to run before exec, which returns only when the box is finished.
    if (Hook()) Hook()(box);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return buttons == MB_OK ? IDOK : buttons == MB_YESNO ? IDNO : IDCANCEL;
    }
}

}  // namespace

void SetDefaultTitle(const char* text)
{
    DefaultTitle() = Utf8Left(text ? text : "", kTitleChars);
}

void SetExtFlag(unsigned bits) { g_extFlag = bits; }

void SetMsgBoxHook(MsgBoxHook hook) { Hook() = std::move(hook); }

int MsgBox(const char* title, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    Show(MB_ICONINFORMATION, title, text);
    return IDCANCEL;
}

int MsgBox(unsigned style, const char* title, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    return Show(style, title, text);
}

void dbg(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    Show(0, "DEBUG", text);
}

void fdbg(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    // Opening and closing on every call puts each line in the file at once, even if the program
    // crashes later.
    std::FILE* f = std::fopen("debug.txt", "a");
    if (!f) f = std::fopen("debug.txt", "w");
    if (!f) return;
    std::fputs(text.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
}
