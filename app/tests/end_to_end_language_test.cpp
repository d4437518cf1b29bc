// Switching the language while the program runs: texts, caption pictures, title line,
// report, and the choice kept for the next start.
#include <functional>
#include <map>

#include <QFileInfo>
#include <QImage>

#include "app/memo_ex.h"
#include "app/options_store.h"
#include "app/tests/end_to_end_fixture.h"
#include "kelvo/kelvo.h"
#include "resources/program_resources.h"

namespace {

// QImage equality also compares the pixel format, so both sides go through this conversion first;
// otherwise equal pictures held in different formats would count as different.
QImage Argb(const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); }

// One picture slot of a control and what it holds in each language. For the switch button
// the "english" column is what it shows while the interface is English: the Russian set.
struct Slot {
    // Names the slot in a failure message.
    const char* what;
    // Reads the picture from the window passed in at call time, so the same entry serves before
    // and after a switch and for a window built by a later Start.
    std::function<QImage(TOmbrelt&)> get;
    // Resource names for ProgramBitmap, not the pictures themselves.
    const char* english;
    const char* russian;
};

// The table is built on the first call and then shared by the tests. It keeps no window or
// picture, so it stays valid after a window is deleted.
const std::vector<Slot>& Slots()
{
    // A slot may share its picture with another: the pressed slots of btnPress and webRusLat
    // expect the ACTIVE resource. For a new control with language pictures, add an entry per slot
    // here, or ExpectPictureSet will not look at it.
    static const std::vector<Slot> table = {
        {"ptxtAnim background", [](TOmbrelt& w) { return w.ptxtAnim->PictureBackGr().Image(); },
         "PICTEXT_E_ANIM_ACTIVE", "PICTEXT_R_ANIM_ACTIVE"},
        {"ptxtAnim disabled", [](TOmbrelt& w) { return w.ptxtAnim->PictureDisabled().Image(); },
         "PICTEXT_E_ANIM_DISABLED", "PICTEXT_R_ANIM_DISABLED"},
        {"ptxtZoom", [](TOmbrelt& w) { return w.ptxtZoom->PictureBackGr().Image(); }, "PICTEXT_E_ZOOM_ACTIVE",
         "PICTEXT_R_ZOOM_ACTIVE"},
        {"ptxtRedu", [](TOmbrelt& w) { return w.ptxtRedu->PictureBackGr().Image(); }, "PICTEXT_E_REDU_ACTIVE",
         "PICTEXT_R_REDU_ACTIVE"},
        {"ptxtView", [](TOmbrelt& w) { return w.ptxtView->PictureBackGr().Image(); }, "PICTEXT_E_VIEW_ACTIVE",
         "PICTEXT_R_VIEW_ACTIVE"},
        {"ptxtInfo", [](TOmbrelt& w) { return w.ptxtInfo->PictureBackGr().Image(); }, "PICTEXT_E_INFO_ACTIVE",
         "PICTEXT_R_INFO_ACTIVE"},
        {"btnPress normal", [](TOmbrelt& w) { return w.btnPress->PictureNormal().Image(); },
         "PICTEXT_E_BTNPRESS_NORMAL", "PICTEXT_R_BTNPRESS_NORMAL"},
        {"btnPress active", [](TOmbrelt& w) { return w.btnPress->PictureActive().Image(); },
         "PICTEXT_E_BTNPRESS_ACTIVE", "PICTEXT_R_BTNPRESS_ACTIVE"},
        {"btnPress pressed", [](TOmbrelt& w) { return w.btnPress->PicturePress().Image(); },
         "PICTEXT_E_BTNPRESS_ACTIVE", "PICTEXT_R_BTNPRESS_ACTIVE"},
        {"btnOpen normal", [](TOmbrelt& w) { return w.btnOpen->PictureNormal().Image(); }, "PICTEXT_E_BTNOPEN_NORMAL",
         "PICTEXT_R_BTNOPEN_NORMAL"},
        {"btnOpen active", [](TOmbrelt& w) { return w.btnOpen->PictureActive().Image(); }, "PICTEXT_E_BTNOPEN_ACTIVE",
         "PICTEXT_R_BTNOPEN_ACTIVE"},
        {"btnSave normal", [](TOmbrelt& w) { return w.btnSave->PictureNormal().Image(); }, "PICTEXT_E_BTNSAVE_NORMAL",
         "PICTEXT_R_BTNSAVE_NORMAL"},
        {"btnSave active", [](TOmbrelt& w) { return w.btnSave->PictureActive().Image(); }, "PICTEXT_E_BTNSAVE_ACTIVE",
         "PICTEXT_R_BTNSAVE_ACTIVE"},
        {"btnSaveAs normal", [](TOmbrelt& w) { return w.btnSaveAs->PictureNormal().Image(); },
         "PICTEXT_E_BTNSAVEAS_NORMAL", "PICTEXT_R_BTNSAVEAS_NORMAL"},
        {"btnSaveAs active", [](TOmbrelt& w) { return w.btnSaveAs->PictureActive().Image(); },
         "PICTEXT_E_BTNSAVEAS_ACTIVE", "PICTEXT_R_BTNSAVEAS_ACTIVE"},
        {"btnSaveAs disabled", [](TOmbrelt& w) { return w.btnSaveAs->PictureDisabled().Image(); },
         "PICTEXT_E_BTNSAVEAS_DISABLED", "PICTEXT_R_BTNSAVEAS_DISABLED"},
        {"paneSrcText", [](TOmbrelt& w) { return w.paneSrcText->Picture().Graphic().Image(); }, "PICTEXT_E_SRCTEXT",
         "PICTEXT_R_SRCTEXT"},
        {"paneTargetText", [](TOmbrelt& w) { return w.paneTargetText->Picture().Graphic().Image(); },
         "PICTEXT_E_TARGETTEXT", "PICTEXT_R_TARGETTEXT"},
        {"webRusLat normal", [](TOmbrelt& w) { return w.webRusLat->PictureNormal().Image(); },
         "PICTEXT_R_SWLANG_NORMAL", "PICTEXT_E_SWLANG_NORMAL"},
        {"webRusLat active", [](TOmbrelt& w) { return w.webRusLat->PictureActive().Image(); },
         "PICTEXT_R_SWLANG_ACTIVE", "PICTEXT_E_SWLANG_ACTIVE"},
        {"webRusLat pressed", [](TOmbrelt& w) { return w.webRusLat->PicturePress().Image(); },
         "PICTEXT_R_SWLANG_ACTIVE", "PICTEXT_E_SWLANG_ACTIVE"},
    };
    return table;
}

// Every slot holds the set of the language now shown.
void ExpectPictureSet(TOmbrelt& w, bool english)
{
    for (const Slot& s : Slots()) {
        const QImage want = ProgramBitmap(english ? s.english : s.russian);
        // A missing resource gives a null image, and two null images compare equal, so this must
        // come before the comparison. ASSERT leaves just this helper; the calling test goes on.
        ASSERT_FALSE(want.isNull()) << s.english;
        EXPECT_EQ(Argb(s.get(w)), Argb(want)) << s.what << (english ? " in English" : " in Russian");
    }
}

// Caption and hint of every styled control of the window, by name.
std::map<QString, std::pair<QString, QString>> Texts(TOmbrelt& w)
{
    // The strings are copied out, so a map taken before a switch can be compared with one taken
    // after it. The key is the object name: of two controls with the same name, the later one
    // found replaces the earlier.
    std::map<QString, std::pair<QString, QString>> texts;
    for (TLabelExt* l : w.findChildren<TLabelExt*>())
        if (l->window() == &w) texts[l->objectName()] = {l->Caption(), l->Hint()};
    return texts;
}

// Every entry of every LangLocale list shows the string of its id in the loaded file. The
// title is left out while it shows the title line of a loaded file.
void ExpectLocalised(TOmbrelt& w, bool withTitle = true)
{
    for (TLabelExt* l : w.findChildren<TLabelExt*>()) {
        if (l->window() != &w || (!withTitle && l == w.Title)) continue;
        for (const QString& entry : l->LangLocale()) {
            // The key is the part before the equals sign, without case or outer blanks: an entry "
            // c = 5000" would give "C".
            const QString key = entry.section(u'=', 0, 0).trimmed().toUpper();
            const int id = GetResId(key, l->LangLocale());
            const QString want = LoadDynQStr(id, InstOfLangRes);
            // Without this check a text missing from the language file would match a control that
            // is blank for the same reason. It also covers entries whose key is neither C nor H,
            // for which nothing more is compared.
            EXPECT_FALSE(want.isEmpty()) << "text " << id << " missing for " << l->objectName().toStdString();
            if (key == "C") {
                EXPECT_EQ(l->Caption(), want) << l->objectName().toStdString();
            } else if (key == "H") {
                EXPECT_EQ(l->Hint(), want) << l->objectName().toStdString();
            }
        }
    }
}

// Reads from the language file loaded at the moment of the call, so the result changes with a
// switch. A test that needs the earlier text has to keep a copy before it clicks.
QString AboutText() { return QString::fromStdString(LoadRawText("ABOUT", InstOfLangRes)); }

} // namespace

// Goes from language 9 (English) to 25 (Russian) and back, checking pictures and texts at each
// stop. Starting with a file makes the title differ from its plain text, hence the special
// handling of Title.
TEST_F(EndToEnd, SwitchingTwiceReturnsToTheFirstLanguageAndItsPictures)
{
    ASSERT_TRUE(Start(QString::fromStdString(Corpus("real/animated-red-blue.gif"))));
    ASSERT_EQ(Language, 9);
    ExpectPictureSet(W(), true);
    ExpectLocalised(W(), false);
    auto before = Texts(W());
    before.erase("Title"); // the title keeps its version and file only until a switch

    Click(W().webRusLat);
    EXPECT_EQ(Language, 25);
    ExpectPictureSet(W(), false);
    ExpectLocalised(W());
    // The Russian texts as the forms carry them.
    const std::pair<TWebBtn*, const char*> russian[] = {
        {W().webRusLat, "Переключатель языков"}, {W().vcrFirst, "Первый кадр"},  {W().vcrPrev, "Предыдущий кадр"},
        {W().vcrNext, "Следующий кадр"},          {W().vcrLast, "Последний кадр"}, {W().webSwitch, "Пакетный режим"},
        {W().webAbout, "О программе..."},         {W().webAbout2, "О программе..."},
        {W().webAdvanced, "Панель расширенных функций"}};
    // ExpectLocalised takes its expected texts from the same file the program loads, so wrong
    // contents there would pass; these literals are independent of it.
    for (const auto& [b, text] : russian) EXPECT_EQ(b->Hint(), QString::fromUtf8(text)) << b->objectName().toStdString();
    EXPECT_TRUE(boxes.empty());

    Click(W().webRusLat);
    EXPECT_EQ(Language, 9);
    ExpectPictureSet(W(), true);
    auto after = Texts(W());
    after.erase("Title");
    // Comparing whole maps finds a control left in Russian, and also one that appeared or vanished
    // during the two switches.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(boxes.empty());
}

// The version and path are added to text 5000 when a file is loaded. A switch replaces the whole
// title, and switching back does not bring them back although the file was never closed.
TEST_F(EndToEnd, AfterASwitchTheTitleShowsOnlyText5000OfTheNewLanguage)
{
    const std::string file = Corpus("real/animated-red-blue.gif");
    ASSERT_TRUE(Start(QString::fromStdString(file)));
    const QString english = LoadDynQStr(5000, InstOfLangRes);
    ASSERT_FALSE(english.isEmpty());
    EXPECT_EQ(TitleText(), english + " v4.2 - " + QFileInfo(QString::fromStdString(file)).absoluteFilePath());

    Click(W().webRusLat);
    EXPECT_EQ(TitleText(), QString::fromUtf8("Сжатие файлов формата GIF87a/GIF89a/Анимированных GIF89a.  DESIGN"));
    // The caption drawn in the window and the title given to the window system must change
    // together.
    EXPECT_EQ(W().windowTitle(), TitleText());

    Click(W().webRusLat);
    EXPECT_EQ(TitleText(), english);
}

TEST_F(EndToEnd, AfterASwitchTheReportHoldsOnlyTheNewAboutText)
{
    ASSERT_TRUE(Start());
    const QString englishAbout = AboutText();
    ASSERT_FALSE(englishAbout.isEmpty());
    EXPECT_EQ(ReportText(), englishAbout) << "the about text is shown at start";

    // Lines of loading and of a compression run are in the report before the switch.
    W().FSourceName = Corpus("real/animated-red-blue.gif");
    // LoadSource works on the name set just above, so the two steps cannot be swapped.
    ASSERT_TRUE(W().LoadSource());
    // A disabled button ignores the click, and the report would then hold no lines of a run.
    ASSERT_TRUE(W().btnPress->isEnabled());
    Click(W().btnPress);
    ASSERT_GT(ReportLines().size(), 0);
    // Shows that the report has moved away from the about text; otherwise the comparisons after
    // the switch could pass with a report nobody had touched.
    ASSERT_NE(ReportText(), englishAbout);

    Click(W().webRusLat);
    const QString russianAbout = AboutText();
    ASSERT_FALSE(russianAbout.isEmpty());
    EXPECT_NE(russianAbout, englishAbout);
    EXPECT_EQ(ReportText(), russianAbout);

    Click(W().webRusLat);
    EXPECT_EQ(ReportText(), englishAbout);
}

TEST_F(EndToEnd, TheSwitchButtonNamesTheOtherLanguage)
{
    ASSERT_TRUE(Start());
    // The language to reach, with the switch button's expected pictures. Going 9, 25, 9 covers the
    // start state and a switch in either direction.
    struct { int language; const char* normal; const char* active; } cases[] = {
        {9, "PICTEXT_R_SWLANG_NORMAL", "PICTEXT_R_SWLANG_ACTIVE"},
        {25, "PICTEXT_E_SWLANG_NORMAL", "PICTEXT_E_SWLANG_ACTIVE"},
        {9, "PICTEXT_R_SWLANG_NORMAL", "PICTEXT_R_SWLANG_ACTIVE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The first case finds language 9 already loaded and clicks nothing, so it checks the
        // pictures set at start; the next two click once each.
        if (Language != c.language) Click(W().webRusLat);
        ASSERT_EQ(Language, c.language);
        EXPECT_EQ(Argb(W().webRusLat->PictureNormal().Image()), Argb(ProgramBitmap(c.normal)));
        EXPECT_EQ(Argb(W().webRusLat->PictureActive().Image()), Argb(ProgramBitmap(c.active)));
    }
    // The sets differ, so the comparisons above can fail.
    EXPECT_NE(Argb(ProgramBitmap("PICTEXT_R_SWLANG_NORMAL")), Argb(ProgramBitmap("PICTEXT_E_SWLANG_NORMAL")));
}

// Covers the way through the stored options: the choice is written at close and read by the next
// Start, which builds a new window.
TEST_F(EndToEnd, TheLanguageChosenIsTheOneOfTheNextStart)
{
    ASSERT_TRUE(Start());
    Click(W().webRusLat);
    ASSERT_EQ(Language, 25);
    // Closing saves the options, so StoredLanguage is read after it.
    Close();
    EXPECT_EQ(StoredLanguage(), 25);

    LoadLangLocale(9); // whatever is loaded, the next start loads the stored language
    ASSERT_TRUE(Start());
    EXPECT_EQ(Language, 25);
    ExpectPictureSet(W(), false);
    ExpectLocalised(W());
    // No switch has happened in this window, so the Russian about text, pictures and hints here
    // come from start-up alone.
    EXPECT_EQ(ReportText(), AboutText());
    EXPECT_EQ(W().webRusLat->Hint(), QString::fromUtf8("Переключатель языков"));
}

// The play button's hint depends on both the language and the player: text 5095 while the
// animation plays, 5018 once stopped. The test switches once in either state, so a switch that
// forgot the state would show the wrong text.
TEST_F(EndToEnd, AfterASwitchThePlayButtonNamesWhatItDoesInTheNewLanguage)
{
    ASSERT_TRUE(Start(QString::fromStdString(Corpus("animations/spinner-ca65bd98.gif"))));
    ASSERT_TRUE(W().Src->Active()) << "the animation plays once open";
    EXPECT_EQ(W().vcrPlay->Hint(), LoadDynQStr(5095, InstOfLangRes));

    Click(W().webRusLat);
    // Still the hint for a playing animation: the switch has changed the language but not stopped
    // the player.
    EXPECT_EQ(W().vcrPlay->Hint(), QString::fromUtf8("Стоп"));
    Click(W().vcrPlay); // stop
    EXPECT_EQ(W().vcrPlay->Hint(), LoadDynQStr(5018, InstOfLangRes));
    // Guards the line above, where two empty strings would also be equal.
    EXPECT_FALSE(W().vcrPlay->Hint().isEmpty());
    EXPECT_EQ(Argb(W().vcrPlay->PictureNormal().Image()), Argb(ProgramBitmap("BMP_PLAYNORMAL")));

    Click(W().webRusLat);
    // This second switch happens while stopped, so the hint must stay with 5018, now in English,
    // and not fall back to 5095.
    EXPECT_EQ(W().vcrPlay->Hint(), LoadDynQStr(5018, InstOfLangRes));
    EXPECT_EQ(Language, 9);
    EXPECT_TRUE(W().vcrNext->isEnabled()) << "stopped, the steps stay available";
}
