#pragma once
// TMemoEx: the report pane. A multi-line text pane without scroll bars of its own that
// drives a skinned scroll bar instead (TSBarEx linked to it): the bar follows the number of
// lines, the lines that fit and the caret's line. It never shows a caret. The bar is kept in
// step on every mouse button and key release, and every 30 ms while one is held.

#include <QPlainTextEdit>

#include "kelvo/controls/sbarex.h"

class QTimer;

class TMemoEx : public QPlainTextEdit, public TSBarTextLink {
    Q_OBJECT
public:
    // bar: the scroll bar to drive (not owned; may be null).
    explicit TMemoEx(TSBarEx* bar, QWidget* parent = nullptr);

    TSBarEx* ScrollBar() const { return bar_; }
    // Appends text as a new last line, puts the caret at the end, scrolls it into view and
    // brings the bar in step.
    void AppendLine(const QString& text);
    // Replaces the whole text (the caret goes to the start).
    void SetText(const QString& text);
    void Clear();
    // Gives the bar (lines, lines that fit, caret line).
    void Synchronize();
    // The timer that keeps the bar in step while a key or mouse button is held; null until
    // first needed.
    QTimer* SyncTimer() const { return timer_; }

    // TSBarTextLink
    int LineCount() const override;
    int VisibleRows() const override;
    int CaretLine() const override;
    void SetCaretLine(int line) override;

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void StartTimer();
    void StopTimer();

    TSBarEx* bar_;
    QTimer* timer_ = nullptr;
};
