#pragma once
// Left-button mouse events sent straight to a widget, as the user's would arrive, for the
// tests of the controls and of the forms built from them.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// The button is held for everything but a release.
inline void Mouse(QWidget& w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
    QApplication::sendEvent(&w, &e);
}

// A press and a release in the middle of the widget.
inline void Click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPoint at(w->width() / 2, w->height() / 2);
    Mouse(*w, QEvent::MouseButtonPress, at, mods);
    Mouse(*w, QEvent::MouseButtonRelease, at, mods);
}
