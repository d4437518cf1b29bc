// The wait message: placement, the close button's cancel request, dragging.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QMouseEvent>

#include "app/wait_message.h"
#include "kelvo/kelvo.h"
#include "kelvo/controls/tests/mouse_events.h"

TEST(WaitMessage, ShowCloseAndDrag)
{
    QWidget owner;
    owner.setGeometry(100, 50, 640, 480);
    owner.show();
    std::unique_ptr<TWaitMessage> box(ShowWaitMessage(&owner, "BMP > GIF"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->size(), QSize(239, 142));
    EXPECT_EQ(box->pos(), QPoint(100 + (640 - 239) / 2, 50 + (480 - 142) / 2));
    EXPECT_EQ(box->Text()->Caption(), "BMP > GIF");
    EXPECT_FALSE(box->ClosedByUser());

    // Dragging by the text or the face moves the box by the pointer's movement.
    struct { QWidget* by; QPoint from, to; } drags[] = {
        {box->Text(), {10, 10}, {30, 25}},
        {box->BackGr(), {3, 100}, {0, 90}},
    };
    for (const auto& d : drags) {
        const QPoint start = box->pos();
        Mouse(*d.by, QEvent::MouseButtonPress, d.from);
        EXPECT_TRUE(box->Dragging());
        QMouseEvent move(QEvent::MouseMove, QPointF(d.to), QPointF(d.to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(d.by, &move);
        Mouse(*d.by, QEvent::MouseButtonRelease, d.to);
        EXPECT_FALSE(box->Dragging());
        EXPECT_EQ(box->pos(), start + (d.to - d.from));
        EXPECT_EQ(box->size(), QSize(239, 142));
    }

    // The close button asks for the step to be abandoned and hides the box.
    Mouse(*box->CloseButton(), QEvent::MouseButtonPress, {5, 5});
    Mouse(*box->CloseButton(), QEvent::MouseButtonRelease, {5, 5});
    EXPECT_TRUE(box->ClosedByUser());
    EXPECT_FALSE(box->isVisible());
}

TEST(WaitMessage, PaintsItsFaceAndBorder)
{
    std::unique_ptr<TWaitMessage> box(ShowWaitMessage(nullptr, "PALETTE"));
    QImage img(box->size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    box->render(&img);
    EXPECT_EQ(QColorToColor(img.pixelColor(0, 0)), 6711039u) << "border";
    EXPECT_EQ(QColorToColor(img.pixelColor(238, 141)), 6711039u);
    EXPECT_EQ(QColorToColor(img.pixelColor(2, 60)), 102u) << "face";
    // The text is drawn in the ink colour somewhere in the middle.
    bool ink = false;
    for (int y = 40; y < 100 && !ink; ++y)
        for (int x = 20; x < 220 && !ink; ++x) ink = QColorToColor(img.pixelColor(x, y)) == 6711039u;
    EXPECT_TRUE(ink);
}
