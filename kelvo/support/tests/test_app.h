#pragma once
// Shared by the support tests: one QApplication for the process and a message box hook
// that answers with a queued click, so a modal box closes by itself.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "kelvo/support/msgbox.h"

inline QApplication* TestApp()
{
    static int argc = 1;
    static char name[] = "support_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return app;
}

// What a box showed.
struct SeenBox {
    int count = 0;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowFlags flags;
    Qt::WindowModality modality = Qt::NonModal;
};

// Records every box into seen and presses answer (or the box's only button).
inline void AnswerBoxes(SeenBox& seen, QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    SetMsgBoxHook([&seen, answer](QMessageBox& box) {
        ++seen.count;
        seen.title = box.windowTitle();
        seen.text = box.text();
        seen.icon = box.icon();
        seen.buttons = box.standardButtons();
        seen.flags = box.windowFlags();
        seen.modality = box.windowModality();
        QMessageBox* b = &box;
        QTimer::singleShot(0, b, [b, answer] {
            QAbstractButton* button = b->button(answer);
            if (!button) button = b->buttons().value(0);
            button->click();
        });
    });
}

struct HookReset {
    ~HookReset() { SetMsgBoxHook(nullptr); }
};
