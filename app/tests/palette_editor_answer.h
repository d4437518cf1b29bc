#pragma once
// The window tests compress with the stored options, among them manual palette correction
// (on by default), so the palette editor comes up modally. While this filter is installed on
// the application, every editor that comes up is answered at once: Act (when set) does what
// a user would, then the editor is cancelled unless Act closed it. Shown counts the editors.

#include <functional>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "palette/edit_palette.h"

class PaletteEditorAnswer : public QObject {
public:
    PaletteEditorAnswer() { Current() = this; }
    ~PaletteEditorAnswer() override { Current() = nullptr; }

    static PaletteEditorAnswer*& Current()
    {
        static PaletteEditorAnswer* current = nullptr;
        return current;
    }

    int Shown = 0;
    std::function<void(TEditPalette&)> Act;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* editor = qobject_cast<TEditPalette*>(watched)) {
                ++Shown;
                QTimer::singleShot(0, editor, [this, editor] {
                    if (Act) Act(*editor);
                    if (editor->isVisible()) editor->ClickCancel();
                });
            }
        return QObject::eventFilter(watched, event);
    }
};
