/*
 * A read-only-looking text pane without scroll bars or caret of its own, driven by an external
 * bar. Text changes, resizes and input end in Synchronize, which hands the bar three numbers
 * counted in wrapped rows: total, visible and caret row. SetCaretLine goes the other way, turning
 * a row number back into a text position. While a key or mouse button is held, a timer repeats the
 * report.
 */
#include "app/memo_ex.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

TMemoEx::TMemoEx(TSBarEx* bar, QWidget* parent) : QPlainTextEdit(parent), bar_(bar)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursorWidth(0); // no caret, ever
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus); // not a tab stop
    // Wrapping changes the number of lines: keep the bar in step with the layout.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { Synchronize(); });
}

void TMemoEx::AppendLine(const QString& text)
{
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    // An empty document already holds one block, so the first line goes into it; adding a block
    // here would leave a blank row on top.
    if (!document()->isEmpty()) c.insertBlock();
    c.insertText(text);
    c.movePosition(QTextCursor::End);
    setTextCursor(c); // caret at the end of the whole text, nothing selected
    ensureCursorVisible();
    Synchronize();
}

void TMemoEx::SetText(const QString& text)
{
    setPlainText(text);
    Synchronize();
}

void TMemoEx::Clear()
{
    clear();
    Synchronize();
}

// Counts rows as wrapped on screen. A block not laid out yet counts as one row, and CaretLine and
// SetCaretLine use the same rule so that their row numbers agree.
int TMemoEx::LineCount() const
{
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += (b.layout() && b.layout()->lineCount() > 0) ? b.layout()->lineCount() : 1;
    return lines;
}

// Whole rows only: a viewport 100 pixels high with 15-pixel rows gives 6.
int TMemoEx::VisibleRows() const
{
    const int h = QFontMetrics(font()).height();
    return h > 0 ? viewport()->height() / h : 0;
}

int TMemoEx::CaretLine() const
{
    const QTextCursor c = textCursor();
    const QTextBlock at = c.block();
    int line = 0;
    for (QTextBlock b = document()->begin(); b.isValid() && b != at; b = b.next())
        line += (b.layout() && b.layout()->lineCount() > 0) ? b.layout()->lineCount() : 1;
    if (at.layout() && at.layout()->lineCount() > 0)
        line += at.layout()->lineForTextPosition(c.positionInBlock()).lineNumber();
    return line;
}

// Rows count from 0. With blocks of 3 and 2 rows, row 4 skips the first block and becomes row 1 of
// the second; a row past the end lands on the last one.
void TMemoEx::SetCaretLine(int line)
{
    if (line < 0) line = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int n = (b.layout() && b.layout()->lineCount() > 0) ? b.layout()->lineCount() : 1;
        if (line < n || !b.next().isValid()) {
            int pos = b.position();
            if (b.layout() && b.layout()->lineCount() > 0)
                pos += b.layout()->lineAt(std::min(line, n - 1)).textStart();
            QTextCursor c(document());
            c.setPosition(pos);
            setTextCursor(c);
            // Show the line at the top, as scrolling a memo by its bar does.
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            // Coming from the bottom, the view scrolls up only until the caret's row appears.
            ensureCursorVisible();
            return;
        }
        line -= n;
    }
}

void TMemoEx::Synchronize()
{
    if (bar_) bar_->CallbackSynchr(LineCount(), VisibleRows(), CaretLine());
}

void TMemoEx::StartTimer()
{
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setInterval(30);
        connect(timer_, &QTimer::timeout, this, [this] { Synchronize(); });
    }
    timer_->start();
}

void TMemoEx::StopTimer()
{
    if (timer_) timer_->stop();
}

void TMemoEx::mousePressEvent(QMouseEvent* e)
{
    // The base class moves the caret first, so later reports see its new place.
    QPlainTextEdit::mousePressEvent(e);
    StartTimer();
}

void TMemoEx::mouseReleaseEvent(QMouseEvent* e)
{
    QPlainTextEdit::mouseReleaseEvent(e);
    StopTimer();
    Synchronize();
}

void TMemoEx::keyPressEvent(QKeyEvent* e)
{
    QPlainTextEdit::keyPressEvent(e);
    StartTimer();
}

void TMemoEx::keyReleaseEvent(QKeyEvent* e)
{
    QPlainTextEdit::keyReleaseEvent(e);
    // Keys and mouse share one timer, so either release stops it; the last report catches movement
    // since the final tick.
    StopTimer();
    Synchronize();
}

void TMemoEx::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    Synchronize();
}
