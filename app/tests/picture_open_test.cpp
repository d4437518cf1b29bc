// Converting a picture with the real wait message: shown while it runs, gone afterwards,
// and a click on its close button abandons the conversion without a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include "app/picture_open.h"
#include "app/wait_message.h"
#include "kelvo/kelvo.h"
#include "codec/tempfiles.h"
#include "codec/tests/corpus_dir.h"

namespace {

// Runs real conversions through ConvertPicture and checks the returned flag, the file name and the
// message boxes that come up. An observer plays the user from inside the conversion's own event
// processing, while a message box hook records each box and closes it, so a modal box cannot hang
// the test. The hook captures locals by reference, so it is set just before a conversion and
// cleared straight after.
struct Texts : CodecHost {
    void Report(const char*) override {}
    const char* Text(int id) override { return id == 5084 ? "not a picture" : ""; }
};

void Click(QWidget& w)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt's buttons argument is the state after the event, so a release names the left button
        // as its cause but reports none still held.
        QMouseEvent e(type, QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

// Pretends to be the user: every time events run during the conversion, it looks at the
// wait message and, if asked to, clicks its close button.
class User : public WaitMessageObserver {
public:
    using WaitMessageObserver::WaitMessageObserver;
    void ProcessEvents() override
    {
        WaitMessageObserver::ProcessEvents();
        if (!Box()) return;
        // Noted before the click below, so the closing run also proves that the box was visible
        // with its caption.
        if (Box()->isVisible() && Box()->Text()->Caption() == "BMP > GIF") sawBox = true;
        if (closeIt) Click(*Box()->CloseButton());
    }
    bool closeIt = false, sawBox = false;
};

std::string Bmp() { return CorpusFile("raster/pjw-thumbnail.bmp"); }

}  // namespace

TEST(PictureOpen, WaitMessageRunsWithTheConversionAndItsCloseButtonAbandonsIt)
{
    ScopedTempDir temp;
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed by the user" : "left open");
        Texts texts;
        MessageBoxes boxes;
        User user(&owner);
        user.closeIt = close;
        ConvertContext ctx{texts, boxes, &user, temp.Path()};
        std::string name = Bmp();
        int shown = 0;
        SetMsgBoxHook([&](QMessageBox& box) {
            ++shown;
            // The zero timer fires once the box's event loop runs; with the box as context, it is
            // dropped if the box is destroyed first.
            QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
        });
        const bool ok = ConvertPicture(name, ctx);
        SetMsgBoxHook(nullptr);
        EXPECT_TRUE(user.sawBox);
        EXPECT_EQ(user.Box(), nullptr) << "the wait message goes with the conversion";
        EXPECT_EQ(shown, 0) << "no message box either way";
        EXPECT_EQ(ok, !close);
        // Success replaces the name, abandoning keeps it: with close false the name must differ
        // from Bmp(), with close true it must be equal.
        EXPECT_EQ(name == Bmp(), close) << name;
    }
}

TEST(PictureOpen, FailuresAreShownInAMessageBoxWithTheHandIcon)
{
    ScopedTempDir temp;
    const std::string text = temp.Path() + "/notes.bmp";
    std::FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_TRUE(f);
    // The file has the .bmp ending and the "BM" signature, but no valid header follows.
    std::fputs("BM but not really a picture", f);
    std::fclose(f);

    Texts texts;
    MessageBoxes boxes;
    ConvertContext ctx{texts, boxes, nullptr, temp.Path()};
    QString seen;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    SetMsgBoxHook([&](QMessageBox& box) {
        seen = box.text();
        icon = box.icon();
        QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
    });
    // ConvertPicture may rewrite its argument, so it gets a copy and the original path stays
    // available for the last check.
    std::string name = text;
    EXPECT_FALSE(ConvertPicture(name, ctx));
    SetMsgBoxHook(nullptr);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(name, text);
}
