#pragma once
// Message boxes and debug output. Texts are UTF-8 printf formats; the formatted text is
// cut to 4095 characters. Styles and results are the classic message box numbers:
// 16 hand icon + OK, 48 exclamation + OK, 36 question + Yes/No, 64 information;
// results 1 OK, 2 cancel, 6 yes, 7 no.

#include <functional>

class QMessageBox;

enum : unsigned {
    MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04,
    MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40, MB_TASKMODAL = 0x2000, MB_TOPMOST = 0x40000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// The title of boxes shown without one: the first 32 characters of text.
void SetDefaultTitle(const char* text);
// Bits OR-ed into the style of every box.
void SetExtFlag(unsigned bits);

// Information box with OK; always returns 2.
int MsgBox(const char* title, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A box of the given style; returns the button pressed. title may be null.
int MsgBox(unsigned style, const char* title, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// A box titled "DEBUG".
void dbg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends the text and a line end to "debug.txt" in the current folder; does nothing when
// that file cannot be opened.
void fdbg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Without a QApplication (command-line use) a box is written to standard error instead
// and answered with OK, or No for yes/no boxes, so nothing gets overwritten unasked.

// For tests: called with every box just before it is shown (modal), so that the hook can
// read it and arrange an answer, e.g. a queued click on one of its buttons. Empty: none.
using MsgBoxHook = std::function<void(QMessageBox&)>;
void SetMsgBoxHook(MsgBoxHook hook);
