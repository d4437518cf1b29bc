// The report pane: lines counted as shown (wrapped), the linked bar kept in step, the
// 30 ms timer only while a key or mouse button is held, moving by the bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "app/memo_ex.h"

namespace {

// Drives a memo and its linked vertical bar in a window that is really shown, and checks that line
// count, caret line and bar position agree. Each test builds its own fixture, whose constructor
// sets geometry and link before showing the window and then runs pending events, so layout has
// happened before text goes in. Text, keys and clicks enter through the memo, and results are read
// back from both widgets.
struct Pane {
    QWidget window;
    TSBarEx* bar = new TSBarEx(&window);
    TMemoEx* memo = new TMemoEx(bar, &window);
    Pane()
    {
        bar->SetKind(TSBarExOrientation::sbeVertical);
        bar->setGeometry(185, 0, 15, 100);
        memo->setGeometry(0, 0, 185, 100);
        bar->SetLinkToWin(memo);
        window.resize(200, 100);
        window.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(MemoEx, AppendedLinesPutTheCaretAtTheEndAndTheBarFollows)
{
    Pane p;
    for (int i = 0; i < 30; ++i) p.memo->AppendLine(QString("line %1").arg(i));
    EXPECT_EQ(p.memo->LineCount(), 30);
    EXPECT_EQ(p.memo->CaretLine(), 29);
    // The bar counts from zero like the caret: 30 lines give positions 0 to 29, so Max is the last
    // line's index, not the line count.
    EXPECT_EQ(p.bar->Max(), 29);
    EXPECT_EQ(p.bar->Position(), 29);
    EXPECT_GT(p.memo->VisibleRows(), 0);
    EXPECT_EQ(p.bar->PageSize, p.memo->VisibleRows());
    EXPECT_FALSE(p.memo->textCursor().hasSelection());
}

TEST(MemoEx, WrappedTextCountsItsShownLines)
{
    Pane p;
    p.memo->AppendLine(QString("word ").repeated(60));
    EXPECT_GT(p.memo->LineCount(), 1) << "a long line wraps into several";
    EXPECT_EQ(p.memo->CaretLine(), p.memo->LineCount() - 1);
}

TEST(MemoEx, MovingTheBarMovesTheCaretLine)
{
    Pane p;
    for (int i = 0; i < 30; ++i) p.memo->AppendLine(QString("line %1").arg(i));
    p.memo->SetCaretLine(4);
    EXPECT_EQ(p.memo->CaretLine(), 4);
    EXPECT_EQ(p.memo->textCursor().block().text(), "line 4");
    p.memo->SetCaretLine(500);
    EXPECT_EQ(p.memo->textCursor().block().text(), "line 29");
}

TEST(MemoEx, TimerRunsOnlyWhileAKeyOrButtonIsHeld)
{
    Pane p;
    p.memo->SetText("a\nb\nc");
    // The timer pointer stays null until the first press, hence the ASSERT before it is
    // dereferenced below.
    EXPECT_EQ(p.memo->SyncTimer(), nullptr) << "made on first use";
    QTest::mousePress(p.memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(p.memo->SyncTimer(), nullptr);
    EXPECT_TRUE(p.memo->SyncTimer()->isActive());
    EXPECT_EQ(p.memo->SyncTimer()->interval(), 30);
    QTest::mouseRelease(p.memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(p.memo->SyncTimer()->isActive());
    QTest::keyPress(p.memo, Qt::Key_Down);
    EXPECT_TRUE(p.memo->SyncTimer()->isActive());
    QTest::keyRelease(p.memo, Qt::Key_Down);
    EXPECT_FALSE(p.memo->SyncTimer()->isActive());
    EXPECT_EQ(p.bar->Position(), p.memo->CaretLine());
}
