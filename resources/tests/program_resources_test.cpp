/*
 * Checks the embedded pictures, cursors, sounds and icon through the same lookup functions the
 * program uses, then the wave parser and the ALSA playing path. The tables of expected names and
 * sizes drive the picture tests, so a new picture is covered once it is listed there. The parser
 * tests damage copies of a real embedded sound at fixed byte offsets and so depend on its 44-byte
 * header layout. Cursor and icon tests need a running QGuiApplication.
 */
#include <gtest/gtest.h>

#include <QPixmap>

#include "resources/program_resources.h"
#include "resources/sound_player.h"
#include "resources/wave_file.h"

namespace {

// One expected picture. In the caption table the name lacks its language prefix, which the tests
// put in front.
struct Expected {
    const char* name;
    int width, height;
};

// Every picture the window, its dialogs and the language switch ask for, with the size of the
// control it sits on.
const Expected kBitmaps[] = {
    {"BMP_MIN", 14, 12}, {"BMP_MIN_A", 14, 12}, {"BMP_MAX", 14, 12}, {"BMP_MAX_A", 14, 12},
    {"BMP_HIDE", 14, 12}, {"BMP_HIDE_A", 14, 12}, {"BMP_EXIT", 14, 12}, {"BMP_EXIT_A", 14, 12},
    {"BMP_STRIP", 199, 14}, {"BMP_LOGO", 64, 12}, {"BMP_LOGO_A", 64, 12},
    {"BMP_PLAYACTIVE", 22, 16}, {"BMP_PLAYNORMAL", 22, 16}, {"BMP_PLAYDISABLED", 22, 16},
    {"BMP_STOPACTIVE", 22, 16}, {"BMP_STOPNORMAL", 22, 16},
    {"BMP_FIRST_NORMAL", 22, 16}, {"BMP_FIRST_ACTIVE", 22, 16}, {"BMP_FIRST_DISABLED", 22, 16},
    {"BMP_PREV_NORMAL", 22, 16}, {"BMP_PREV_ACTIVE", 22, 16}, {"BMP_PREV_DISABLED", 22, 16},
    {"BMP_NEXT_NORMAL", 22, 16}, {"BMP_NEXT_ACTIVE", 22, 16}, {"BMP_NEXT_DISABLED", 22, 16},
    {"BMP_LAST_NORMAL", 22, 16}, {"BMP_LAST_ACTIVE", 22, 16}, {"BMP_LAST_DISABLED", 22, 16},
    {"BMP_ZOOM_ACTIVE", 30, 16}, {"BMP_ZOOM_NORMAL", 30, 16},
    {"BMP_STRETCH_ACTIVE", 30, 16}, {"BMP_STRETCH_NORMAL", 30, 16},
    {"BMP_PROPOR_ACTIVE", 30, 16}, {"BMP_PROPOR_NORMAL", 30, 16},
    {"BMP_REDBOX", 16, 16}, {"BMP_BLUEBOX", 16, 16}, {"BMP_GREYBOX", 16, 16},
    {"BMP_SWITCH_UP", 30, 16}, {"BMP_SWITCH_DOWN", 30, 16}, {"BMP_LAMP", 10, 10},
    {"BMP_ABOUT_NORMAL", 22, 16}, {"BMP_ABOUT_ACTIVE", 22, 16},
    {"BMP_ADVANCED_NORMAL", 22, 16}, {"BMP_ADVANCED_ACTIVE", 22, 16},
    {"BMP_DISK_ACTIVE", 18, 18}, {"BMP_DISK_NORMAL", 18, 18}, {"BMP_FILE_ACTIVE", 18, 18},
    {"BMP_FILE_NORMAL", 18, 18}, {"BMP_UPDIR_NORMAL", 18, 18}, {"BMP_UPDIR_ACTIVE", 18, 18},
    {"BMP_SB_UP", 15, 15}, {"BMP_SB_UP_A", 15, 15}, {"BMP_SB_DOWN", 15, 15}, {"BMP_SB_DOWN_A", 15, 15},
    {"BMP_SB_THUMB", 15, 15}, {"BMP_SB_THUMB_A", 15, 15}, {"BMP_SB_TRACK", 15, 16},
    {"BMP_CORNER", 14, 14}, {"BMP_BOTTOMBAR", 16, 14}, {"BMP_WALLPAPER", 32, 32}, {"BMP_DIALOGPAPER", 32, 32},
    {"BMP_ABOUTBAR", 200, 14}, {"BMP_ABOUTBAR_A", 200, 14}, {"BMP_OPTIONSBAR", 228, 14},
    {"BMP_OPTIONSBAR_A", 228, 14}, {"BMP_BUTTON_NORMAL", 72, 20}, {"BMP_BUTTON_ACTIVE", 72, 20},
    {"BMP_BUTTON_PRESSED", 72, 20}, {"BMP_BUTTON_DISABLED", 72, 20},
};

// The captions exist in both languages at one size per control.
const Expected kCaptions[] = {
    {"ANIM_ACTIVE", 58, 16}, {"ANIM_DISABLED", 58, 16}, {"ZOOM_ACTIVE", 58, 16}, {"REDU_ACTIVE", 58, 16},
    {"VIEW_ACTIVE", 58, 16}, {"INFO_ACTIVE", 58, 16},
    {"BTNPRESS_NORMAL", 97, 28}, {"BTNPRESS_ACTIVE", 97, 28}, {"BTNPRESS_DISABLED", 97, 28},
    {"BTNOPEN_NORMAL", 97, 28}, {"BTNOPEN_ACTIVE", 97, 28}, {"BTNOPEN_DISABLED", 97, 28},
    {"BTNSAVE_NORMAL", 97, 28}, {"BTNSAVE_ACTIVE", 97, 28}, {"BTNSAVE_DISABLED", 97, 28},
    {"BTNSAVEAS_NORMAL", 97, 28}, {"BTNSAVEAS_ACTIVE", 97, 28}, {"BTNSAVEAS_DISABLED", 97, 28},
    {"SRCTEXT", 98, 16}, {"TARGETTEXT", 98, 16}, {"SWLANG_NORMAL", 30, 16}, {"SWLANG_ACTIVE", 30, 16},
};

// Each of these must carry a picture and a hotspot that lies on it.
const char* const kCursors[] = {"IDC_HANDARROW", "IDC_HANDPOINT", "IDC_HANDPOINTDOWN", "IDC_HANDDRAG",
                                "IDC_HANDVIEW"};

// Loads each listed picture and compares its size with the table. A missing picture ends the test
// at once, because the size of a null image would say nothing more; a wrong size is only recorded
// and the loop goes on.
TEST(ProgramResources, EveryBitmapLoadsAtTheSizeOfItsControl)
{
    for (const Expected& e : kBitmaps) {
        QImage img = ProgramBitmap(e.name);
        ASSERT_FALSE(img.isNull()) << e.name;
        EXPECT_EQ(img.size(), QSize(e.width, e.height)) << e.name;
    }
    for (const char* lang : {"PICTEXT_E_", "PICTEXT_R_"})
        for (const Expected& e : kCaptions) {
            // Each caption is looked up twice, for example as PICTEXT_E_SRCTEXT and
            // PICTEXT_R_SRCTEXT, and both must have the one size in the table.
            QString name = QString(lang) + e.name;
            QImage img = ProgramBitmap(name);
            ASSERT_FALSE(img.isNull()) << name.toStdString();
            EXPECT_EQ(img.size(), QSize(e.width, e.height)) << name.toStdString();
        }
}

// Pictures that stand for different states or languages of one control must look different,
// or the user cannot tell the states apart.
TEST(ProgramResources, StatesAndLanguagesOfOneControlDiffer)
{
    // Pictures are compared only within their group. Images of different sizes count as different,
    // so a group is useful only when its members share one size, as these do.
    const std::vector<std::vector<QString>> groups = {
        {"BMP_MIN", "BMP_MIN_A"}, {"BMP_MAX", "BMP_MAX_A"}, {"BMP_MIN", "BMP_MAX"}, {"BMP_HIDE", "BMP_HIDE_A"},
        {"BMP_EXIT", "BMP_EXIT_A"}, {"BMP_LOGO", "BMP_LOGO_A"},
        {"BMP_PLAYNORMAL", "BMP_PLAYACTIVE", "BMP_PLAYDISABLED", "BMP_STOPNORMAL", "BMP_STOPACTIVE"},
        {"BMP_FIRST_NORMAL", "BMP_FIRST_ACTIVE", "BMP_FIRST_DISABLED", "BMP_LAST_NORMAL"},
        {"BMP_PREV_NORMAL", "BMP_PREV_ACTIVE", "BMP_PREV_DISABLED", "BMP_NEXT_NORMAL"},
        {"BMP_NEXT_NORMAL", "BMP_NEXT_ACTIVE", "BMP_NEXT_DISABLED"},
        {"BMP_LAST_NORMAL", "BMP_LAST_ACTIVE", "BMP_LAST_DISABLED"},
        {"BMP_ZOOM_NORMAL", "BMP_ZOOM_ACTIVE", "BMP_STRETCH_NORMAL", "BMP_PROPOR_NORMAL"},
        {"BMP_STRETCH_NORMAL", "BMP_STRETCH_ACTIVE"}, {"BMP_PROPOR_NORMAL", "BMP_PROPOR_ACTIVE"},
        {"BMP_REDBOX", "BMP_BLUEBOX", "BMP_GREYBOX"}, {"BMP_SWITCH_UP", "BMP_SWITCH_DOWN"},
        {"BMP_ABOUT_NORMAL", "BMP_ABOUT_ACTIVE"}, {"BMP_ADVANCED_NORMAL", "BMP_ADVANCED_ACTIVE"},
        {"BMP_DISK_NORMAL", "BMP_DISK_ACTIVE", "BMP_FILE_NORMAL", "BMP_FILE_ACTIVE"},
        {"BMP_UPDIR_NORMAL", "BMP_UPDIR_ACTIVE"}, {"BMP_SB_UP", "BMP_SB_UP_A", "BMP_SB_DOWN"},
        {"BMP_SB_DOWN", "BMP_SB_DOWN_A"}, {"BMP_SB_THUMB", "BMP_SB_THUMB_A"}, {"BMP_ABOUTBAR", "BMP_ABOUTBAR_A"},
        {"BMP_OPTIONSBAR", "BMP_OPTIONSBAR_A"},
        {"BMP_BUTTON_NORMAL", "BMP_BUTTON_ACTIVE", "BMP_BUTTON_PRESSED", "BMP_BUTTON_DISABLED"},
    };
    // Compares each pair once: a group of five makes ten comparisons. Two missing pictures are
    // both null and therefore equal, so they fail here too.
    auto check = [](const std::vector<QString>& group) {
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j)
                EXPECT_NE(ProgramBitmap(group[i]), ProgramBitmap(group[j]))
                    << group[i].toStdString() << " looks like " << group[j].toStdString();
    };
    for (const auto& g : groups) check(g);
    for (const char* lang : {"PICTEXT_E_", "PICTEXT_R_"}) {
        const QString p = lang;
        check({p + "ANIM_ACTIVE", p + "ANIM_DISABLED"});
        check({p + "SWLANG_NORMAL", p + "SWLANG_ACTIVE"});
        check({p + "SRCTEXT", p + "TARGETTEXT"});
        // The three states of each button must differ from one another within one language.
        for (const char* b : {"BTNPRESS", "BTNOPEN", "BTNSAVE", "BTNSAVEAS"})
            check({p + b + "_NORMAL", p + b + "_ACTIVE", p + b + "_DISABLED"});
        // Here the state is held fixed, so only the captions can tell the four buttons apart.
        check({p + "BTNPRESS_NORMAL", p + "BTNOPEN_NORMAL", p + "BTNSAVE_NORMAL", p + "BTNSAVEAS_NORMAL"});
        // These captions share the 58 x 16 size, so a difference must come from the pixels.
        check({p + "ZOOM_ACTIVE", p + "REDU_ACTIVE", p + "VIEW_ACTIVE", p + "INFO_ACTIVE", p + "ANIM_ACTIVE"});
    }
    // The two languages' captions differ (the language button names the other language).
    for (const Expected& e : kCaptions) check({QString("PICTEXT_E_") + e.name, QString("PICTEXT_R_") + e.name});
}

// Each lookup has its own empty result: a null image, no bytes, or the plain arrow. Callers can
// test for these, as no error is reported in another way.
TEST(ProgramResources, UnknownOrMalformedNamesGiveNothing)
{
    // Names with a dot or slash are refused before any path is built, so "../bitmaps/BMP_MIN"
    // cannot reach a picture that does exist. "bmp_min" fails because resource paths are case
    // sensitive. The last two name a sound and a cursor, which a bitmap lookup must not find.
    for (const char* name : {"", "BMP_NOSUCH", "bmp_min", "BMP_MIN.png", "../bitmaps/BMP_MIN", "TICK", "IDC_HANDARROW"})
        EXPECT_TRUE(ProgramBitmap(name).isNull()) << name;
    EXPECT_TRUE(ProgramSound("NOSUCH").isEmpty());
    EXPECT_TRUE(ProgramSound("").isEmpty());
    // A picture's name is unknown among the sounds, since each kind is looked up in its own
    // folder.
    EXPECT_TRUE(ProgramSound("BMP_MIN").isEmpty());
    EXPECT_TRUE(ProgramCursor("IDC_NOSUCH").pixmap().isNull());
    // The fallback must still be a usable cursor, not just one without a pixmap.
    EXPECT_EQ(ProgramCursor("IDC_NOSUCH").shape(), Qt::ArrowCursor);
    PlayProgramSound("NOSUCH"); // plays nothing and must not fail
}

// Guards against a hotspot that was lost or misplaced. ProgramCursor() falls back to (0, 0) when
// the image's "Hotspot" text does not hold two parts, and the alpha check catches that wherever
// the corner is transparent.
TEST(ProgramResources, CursorsHaveTheirHotspotOnADrawnPixel)
{
    for (const char* name : kCursors) {
        QCursor c = ProgramCursor(name);
        ASSERT_FALSE(c.pixmap().isNull()) << name;
        // Shows that the picture was really used, as the fallback cursor reports the arrow shape.
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << name;
        const QImage img = c.pixmap().toImage();
        const QPoint hot = c.hotSpot();
        // This must hold before the pixel is read below, because QImage::pixel() needs a position
        // inside the image.
        ASSERT_TRUE(img.rect().contains(hot)) << name;
        EXPECT_GT(qAlpha(img.pixel(hot)), 0) << name << ": the hotspot lies on a transparent pixel";
    }
}

// Reads the header through WaveFile::Parse() and compares it with the format that the sound
// generator writes.
TEST(ProgramResources, SoundsAreShortEightBitMonoPcmWaves)
{
    for (const char* name : {"TICK", "BEEP"}) {
        const QByteArray bytes = ProgramSound(name);
        ASSERT_TRUE(bytes.startsWith("RIFF")) << name;
        WaveFile w = WaveFile::Parse(bytes);
        ASSERT_TRUE(w.valid) << name;
        EXPECT_EQ(w.format, 1) << name;
        EXPECT_EQ(w.channels, 1) << name;
        EXPECT_EQ(w.bitsPerSample, 8) << name;
        EXPECT_EQ(w.sampleRate, 22050) << name;
        EXPECT_GT(w.samples.size(), 100) << name;
        // With one byte per sample and 22050 samples per second, half a second is 11025 bytes.
        // TickSound() makes 551 samples and BeepSound() 3307, both well inside the limits.
        EXPECT_LT(w.samples.size(), 22050 / 2) << name << ": longer than half a second";
        // The RIFF size covers exactly the rest of the file.
        const quint32 riff = quint8(bytes[4]) | quint8(bytes[5]) << 8 | quint8(bytes[6]) << 16 | quint32(quint8(bytes[7])) << 24;
        // The size field leaves out the first 8 bytes, the tag and the field itself. For 551
        // samples it holds 36 + 551 + 1 = 588, the 1 being the padding byte after an odd count,
        // and the file has 596 bytes.
        EXPECT_EQ(qsizetype(riff) + 8, bytes.size()) << name;
        PlayProgramSound(name); // returns at once; silent where there is no sound device
    }
}

// ALSA's null device takes the samples as a sound card would, so the whole playing path runs
// here without a sound card.
TEST(SoundPlayer, PlaysTheProgramSoundsThroughAlsaAndRefusesWhatItCannotPlay)
{
    for (const char* name : {"TICK", "BEEP"}) EXPECT_TRUE(SoundPlayer::PlayOn("null", ProgramSound(name))) << name;
    // A device that cannot be opened must give false, not an error that ends the program.
    EXPECT_FALSE(SoundPlayer::PlayOn("no_such_device_here", ProgramSound("TICK")));
    // Thirty bytes end inside the format chunk, so this is refused before any device is opened.
    EXPECT_FALSE(SoundPlayer::PlayOn("null", ProgramSound("TICK").left(30)));
    EXPECT_FALSE(SoundPlayer::PlayOn("null", QByteArray()));
}

TEST(WaveFileParse, RefusesDamagedFiles)
{
    // The offsets below follow the header layout: RIFF size at 4, format chunk size at 16, "data"
    // at 36, its size at 40 and the samples from 44.
    const QByteArray good = ProgramSound("BEEP");
    // Without this check, the refusals below could pass merely because the undamaged file is
    // refused as well.
    ASSERT_TRUE(WaveFile::Parse(good).valid);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray bigData = good;
    // The size is stored lowest byte first, so these bytes claim 0x7FFFFFFF, about 2 GB, in a file
    // of a few kilobytes.
    bigData[40] = char(0xFF), bigData[41] = char(0xFF), bigData[42] = char(0xFF), bigData[43] = char(0x7F);
    QByteArray shortFmt = good;
    // The chunk normally declares 16 bytes; 8 is too few to reach the bits per sample.
    shortFmt[16] = 8;
    QByteArray noData = good.left(36);
    // The RIFF size is set to 28, which is 36 - 8, so the shortened file agrees with its own
    // header and the absent data chunk is the only thing wrong.
    noData[4] = 28, noData[5] = 0, noData[6] = 0, noData[7] = 0;
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not RIFF", QByteArray("RIFX") + good.mid(4)},
        {"not WAVE", good.left(8) + "AVI " + good.mid(12)},
        {"cut inside the header", good.left(20)},
        {"data chunk longer than the file", bigData},
        {"format chunk too short", shortFmt},
        {"no data chunk", noData},
    };
    for (const Case& c : cases) EXPECT_FALSE(WaveFile::Parse(c.bytes).valid) << c.what;
}

// A RIFF size that is too large is tolerated, unlike a data chunk that is too long: the samples
// must come out the same as from the untouched file.
TEST(WaveFileParse, ReadsOnlyWhatIsThereWhenTheRiffSizeClaimsMore)
{
    QByteArray bytes = ProgramSound("TICK");
    // This is the highest byte of the size, so 588 would become 0x7F00024C.
    bytes[7] = char(0x7F); // RIFF size far past the end
    WaveFile w = WaveFile::Parse(bytes);
    EXPECT_TRUE(w.valid);
    EXPECT_EQ(w.samples, WaveFile::Parse(ProgramSound("TICK")).samples);
}

TEST(ProgramResources, IconCarriesEverySizeTheDesktopAsksFor)
{
    QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // QIcon scales a picture down but not up, so the 256 request succeeds only if a file of at
        // least that size is embedded.
        QPixmap pm = icon.pixmap(size, size);
        EXPECT_EQ(pm.size(), QSize(size, size)) << size;
        // The middle of a 16-pixel icon is read at (8, 8); an icon that loaded but was left blank
        // fails here.
        EXPECT_GT(qAlpha(pm.toImage().pixel(size / 2, size / 2)), 0) << size << ": empty middle";
    }
}

} // namespace
