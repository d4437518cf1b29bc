// The program installed with the English language file only: the switch to Russian fails.
// This test program is built into a folder of its own that holds no Russian file.
#include <QFileInfo>
#include <QImage>

#include "app/options_store.h"
#include "app/startup.h"
#include "app/tests/end_to_end_fixture.h"
#include "kelvo/kelvo.h"
#include "resources/program_resources.h"

namespace {

QImage Argb(const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); }

struct Screenful {
    QString title, report, hintSwitch, hintFirst;
    QImage switchPicture, pressPicture;
    bool operator==(const Screenful&) const = default;
};

Screenful Snapshot(TOmbrelt& w, const QString& report)
{
    return {w.Title->Caption(),
            report,
            w.webRusLat->Hint(),
            w.vcrFirst->Hint(),
            Argb(w.webRusLat->PictureNormal().Image()),
            Argb(w.btnPress->PictureNormal().Image())};
}

} // namespace

TEST_F(EndToEnd, AMissingLanguageFileKeepsTheScreenAndItsIdIsStoredAtClose)
{
    if (QFileInfo::exists(QString::fromStdString(LangFilePath(25))))
        GTEST_SKIP() << "a Russian language file is installed at " << LangFilePath(25);
    ASSERT_TRUE(Start(QString::fromStdString(Corpus("real/animated-red-blue.gif"))));
    ASSERT_EQ(Language, 9);
    const Screenful before = Snapshot(W(), ReportText());
    ASSERT_EQ(before.switchPicture, Argb(ProgramBitmap("PICTEXT_R_SWLANG_NORMAL")));

    // A second click while the message is up is dropped: one message, one failed load.
    int clicksMeanwhile = 0;
    whileBoxIsUp = [&] {
        if (clicksMeanwhile++ == 0) W().SwitchLanguage(W().webRusLat);
    };
    Click(W().webRusLat);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Load failed for Res0019.dll");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(Language, 25) << "the failed id is the current one";
    EXPECT_EQ(InstOfLangRes, nullptr);
    EXPECT_EQ(Snapshot(W(), ReportText()), before) << "the old texts and pictures stay on screen";

    Close();
    EXPECT_EQ(StoredLanguage(), 25);
    // The next start asks for the same file and ends with -1 after the same message.
    EXPECT_EQ(RunOmbrelt({"ombrelt"}), -1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Load failed for Res0019.dll");
}

TEST_F(EndToEnd, AfterAFailedSwitchTheNextClickLoadsEnglishAgain)
{
    if (QFileInfo::exists(QString::fromStdString(LangFilePath(25))))
        GTEST_SKIP() << "a Russian language file is installed at " << LangFilePath(25);
    ASSERT_TRUE(Start());
    Click(W().webRusLat);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(Language, 25);

    Click(W().webRusLat);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Language, 9);
    ASSERT_NE(InstOfLangRes, nullptr);
    EXPECT_EQ(ReportText(), QString::fromStdString(LoadRawText("ABOUT", InstOfLangRes)));
    EXPECT_EQ(Argb(W().webRusLat->PictureNormal().Image()), Argb(ProgramBitmap("PICTEXT_R_SWLANG_NORMAL")));
    Close();
    EXPECT_EQ(StoredLanguage(), 9);
}
