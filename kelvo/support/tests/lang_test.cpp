/*
 * Checks the language files from their bytes to the controls that show their texts. Some tests
 * build small containers in memory with BuildLangContainer and hand them to TLangRes::Parse, often
 * after damaging them; others load the real files of languages 9 and 25 and measure them against
 * the tables kIds and kRussian. LoadLangLocale sets the globals Language and InstOfLangRes, which
 * outlast a test, so a test that reads them first loads the language it needs. The remaining tests
 * cover the text source, the lookup of ids in "key=value" lists and the check of printf arguments.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>

#include "codec/host.h"
#include "kelvo/support/lang.h"
#include "kelvo/support/langfile.h"
#include "kelvo/support/strlist.h"
#include "test_app.h"

namespace {

// A file that cannot be opened gives an empty vector, with no error of its own.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces an existing file. The stream is closed on return, so the bytes can be read back at
// once.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The printf conversions of a format, e.g. "u u d d" ("%%" is no conversion).
std::string Conversions(const std::string& fmt)
{
    // Flags, width and precision are dropped and length modifiers kept, so "%5u %-3u %lld" becomes
    // "u u lld". A "*" is not skipped and stands as a conversion of its own, which matches no
    // entry of kIds.
    std::string out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        // Steps past the "%" in either case; a second "%" right behind it is literal text.
        if (++i < fmt.size() && fmt[i] == '%') continue;
        while (i < fmt.size() && std::string("-+ #0123456789.").find(fmt[i]) != std::string::npos) ++i;
        std::string spec;
        while (i < fmt.size() && std::string("hlLqjzt").find(fmt[i]) != std::string::npos) spec += fmt[i++];
        // A "%" at the very end has no conversion letter. "<cut>" makes it differ from any
        // argument list in kIds instead of passing as no conversion.
        if (i < fmt.size()) spec += fmt[i];
        else spec += "<cut>";
        if (!out.empty()) out += ' ';
        out += spec;
    }
    return out;
}

// args has the form Conversions returns: in order, one blank between, "" for none. Length
// modifiers count, since printf reads a "lld" and a "d" argument differently. A new id needs an
// entry here and a text in both language files, because the number of strings is compared as well.
struct IdArgs {
    int id;
    const char* args;
};

// Every id the program asks for, with the printf arguments the callers pass.
const IdArgs kIds[] = {
    {5000, ""}, {5005, ""}, {5008, ""}, {5013, ""}, {5014, ""}, {5015, ""}, {5016, ""},
    {5017, ""}, {5018, ""}, {5019, ""}, {5020, ""}, {5021, ""}, {5022, ""}, {5023, ""},
    {5024, ""}, {5025, "u u d d"}, {5026, ""}, {5027, ""}, {5030, "s"}, {5031, ""},
    {5032, ""}, {5033, ""}, {5034, ""}, {5035, ""}, {5036, ""}, {5037, ""}, {5039, ""},
    {5040, ""}, {5041, ""}, {5042, ""}, {5043, ""}, {5048, ""}, {5049, "s"}, {5050, ""},
    {5052, ""}, {5053, ""}, {5054, ""}, {5057, ""}, {5058, ""}, {5059, ""}, {5060, ""},
    {5062, ""}, {5063, ""}, {5064, ""}, {5065, "s"}, {5066, ""}, {5067, ""}, {5068, ""},
    {5069, ""}, {5070, ""}, {5071, ""}, {5072, ""}, {5073, ""}, {5074, ""}, {5075, ""},
    {5076, ""}, {5077, ""}, {5078, ""}, {5079, ""}, {5080, "s d d d d u"}, {5082, "d d"},
    {5083, ""}, {5084, ""}, {5085, ""}, {5086, ""}, {5087, ""}, {5088, ""}, {5089, ""},
    {5090, ""}, {5091, ""}, {5092, ""}, {5093, ""}, {5094, ""}, {5095, ""}, {5096, ""},
    // The writer's and reader's failures, the picture import's size refusals.
    {5097, "s s"}, {5098, "s d"}, {5100, "lld lld"}, {5101, "lld lld"},
    // The compression run's refusals.
    {5110, "s s s s"}, {5111, ""}, {5112, "s"}, {5113, "s"},
    // The main window's hints.
    {5170, ""}, {5171, ""}, {5172, ""}, {5173, ""}, {5174, ""}, {5175, ""}, {5176, ""},
    // The advanced options dialog's run options and closing buttons.
    {5190, ""}, {5191, ""}, {5192, ""}, {5193, ""}, {5194, ""},
    // The batch's progress and stop, the saving failures.
    {5200, "d d s"}, {5201, "d d"}, {5202, "s s"}, {5203, "s s"},
    // The batch totals, 64-bit.
    {5120, "llu llu lld d"}, {5150, ""},
    // Files not read in full, their reasons and the batch's note; runs past the memory limit.
    {5130, "s s"}, {5131, ""}, {5132, ""}, {5133, ""}, {5134, ""}, {5135, "s llu llu"},
};

// The Russian texts the forms carry, which the Russian file must hold as they stand.
const std::pair<int, const char*> kRussian[] = {
    {5000, "Сжатие файлов формата GIF87a/GIF89a/Анимированных GIF89a.  DESIGN"},
    {5013, "О программе..."},
    {5014, "Панель расширенных функций"},
    {5015, "Переключатель языков"},
    {5016, "Первый кадр"},
    {5017, "Предыдущий кадр"},
    {5019, "Следующий кадр"},
    {5020, "Последний кадр"},
    {5079, "Пакетный режим"},
    {5095, "Стоп"},
    {5031, "Справа"},
    {5032, "Сверху"},
    {5033, "Снизу"},
    {5034, "Слева"},
    {5036, "Показывать рамку усеченных кадров"},
    {5037, "Использовать глобальную палитру"},
    {5039, "Цвет фона экрана"},
    {5040, "INTERLACE"},
    {5041, "ОПЦИИ"},
    {5042, "Ручная коррекция глоб. палитры"},
    {5043, "Отрезать"},
    {5085, "ПАКЕТНЫЙ РЕЖИМ"},
    {5086, "Обрабатывать поддиректории"},
    {5087, "Сохранять результат"},
    {5091, "Сглаживание шумов"},
    {5050, "Допуск по цвету 1-255"},
    {5052, "Сортировать цвета"},
    {5053, "Вернуть"},
    {5054, "Убрать выделение"},
    {5057, "Сохранить в файл..."},
    {5058, "Загрузить из файла..."},
    {5059, "Слить цвета"},
    {5060, "Автосливка"},
    {5070, "Загружается палитра из файла с расширением PAL формата Microsoft Palette"},
    {5071, "Сохраняется палитра в файл с расширением PAL формата Microsoft Palette"},
    {5072, "Придерживая кл.Ctrl, пометьте цвета для слияния, после чего нажмите эту кнопку"},
    {5073, "Убирается пометка с цветов выбранных для слияния"},
    {5074, "Палитра приводится в исходное состояние"},
    {5075, "Производится автоматическое слияние цветов с использованием допуска по цвету и по яркости"},
    {5076, "Нажмите на любой цвет палитры, чтобы получить здесь его составляющие величины"},
    {5090, "Показать этот диалог в следущий раз"},
};

class LangFiles : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    // A hook that stayed in place could still refer to the SeenBox on the finished test's stack.
    void TearDown() override { SetMsgBoxHook(nullptr); }

    // A failed load is reported here but null is still returned, so callers assert on the result
    // before they use it.
    static std::unique_ptr<TLangRes> Built(int lang)
    {
        std::string why;
        auto file = TLangRes::Load(LangFilePath(lang), &why);
        EXPECT_TRUE(file) << LangFilePath(lang) << ": " << why;
        return file;
    }
};

}  // namespace

TEST(LangNames, FileNameIsTheIdInFourHexDigits)
{
    // The id is written in hexadecimal, so 25 = 0x19 gives Res0019.dll. Four digits are the least,
    // not the most: 0x1ABCD keeps all five.
    const std::pair<int, const char*> cases[] = {
        {9, "Res0009.dll"}, {25, "Res0019.dll"}, {1049, "Res0419.dll"}, {0, "Res0000.dll"},
        {0x1ABCD, "Res1ABCD.dll"}};
    for (auto [id, name] : cases) EXPECT_EQ(LangFileName(id), name) << id;
}

TEST_F(LangFiles, BothFilesHoldEveryIdWithTheSameArguments)
{
    auto en = Built(9), ru = Built(25);
    ASSERT_TRUE(en && ru);
    for (const auto& [id, args] : kIds) {
        for (const TLangRes* file : {en.get(), ru.get()}) {
            const std::string* text = file->Find(uint32_t(id));
            ASSERT_TRUE(text) << "id " << id << " missing in " << (file == en.get() ? "en" : "ru");
            EXPECT_FALSE(text->empty()) << id;
            EXPECT_EQ(Conversions(*text), args) << id << ": " << *text;
        }
    }
    for (const TLangRes* file : {en.get(), ru.get()}) {
        // The loop above found each id of kIds in the file; with the same number of strings the
        // file can hold no further one. This needs each id to stand in kIds only once.
        EXPECT_EQ(file->Strings().size(), std::size(kIds)) << "ids nobody asks for";
        ASSERT_TRUE(file->FindRaw("ABOUT"));
        ASSERT_TRUE(file->FindRaw("ABOUTDIAL"));
        EXPECT_EQ(Conversions(*file->FindRaw("ABOUT")), "");
        EXPECT_EQ(Conversions(*file->FindRaw("ABOUTDIAL")), "d d d s");
        char about[512];
        // The arguments follow the order "d d d s". The numbers must come out as "4.2.1", so a
        // translation may change the words around them but not the dots between them.
        std::snprintf(about, sizeof about, file->FindRaw("ABOUTDIAL")->c_str(), 4, 2, 1, "Oct 18 1999");
        EXPECT_NE(std::string(about).find("4.2.1"), std::string::npos) << about;
        EXPECT_NE(std::string(about).find("Oct 18 1999"), std::string::npos) << about;
    }
    // The codec's messages read as the codec's tests expect them.
    EXPECT_EQ(*en->Find(5030), "Cannot open file %s");
    EXPECT_EQ(*en->Find(5049), "%s is not a GIF file");
    EXPECT_EQ(*en->Find(5080), "GIF%s: %d frame(s), %dx%d, %d bits, %u bytes");
}

TEST_F(LangFiles, RussianFormTextsAreHeldVerbatim)
{
    auto ru = Built(25);
    ASSERT_TRUE(ru);
    for (const auto& [id, text] : kRussian) {
        ASSERT_TRUE(ru->Find(uint32_t(id))) << id;
        EXPECT_EQ(*ru->Find(uint32_t(id)), text) << id;
    }
    // The interlace items are comma text: three items, the first with a blank in it.
    QStringList items = CommaTextToList(QString::fromStdString(*ru->Find(5022)));
    // The first item comes back whole only if it is quoted in the file. Without quotes its blank
    // would separate items and the list would have four.
    EXPECT_EQ(items, (QStringList{"Не трогать", "Убирать", "Выставлять"}));
    auto en = Built(9);
    ASSERT_TRUE(en);
    EXPECT_EQ(CommaTextToList(QString::fromStdString(*en->Find(5022))).size(), 3);
}

// The order of the loads matters: the second replaces a loaded file, and the failing third must
// drop that one rather than leave the old language in use.
TEST_F(LangFiles, LoadLangLocaleLoadsAndAFailedLoadLeavesNoFile)
{
    SeenBox seen;
    AnswerBoxes(seen);
    ASSERT_TRUE(LoadLangLocale(25));
    EXPECT_EQ(Language, 25);
    ASSERT_NE(InstOfLangRes, nullptr);
    EXPECT_EQ(LoadDynStr(5095, InstOfLangRes), "Стоп");
    EXPECT_EQ(LoadDynQStr(5016, InstOfLangRes), QString("Первый кадр"));

    ASSERT_TRUE(LoadLangLocale(9));
    EXPECT_EQ(LoadDynStr(5095, InstOfLangRes), "Stop");
    EXPECT_EQ(seen.count, 0);

    EXPECT_FALSE(LoadLangLocale(1049));
    // Language takes the requested id even though the load failed; only InstOfLangRes tells
    // whether texts are available.
    EXPECT_EQ(Language, 1049);
    EXPECT_EQ(InstOfLangRes, nullptr);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, QString("Load failed for Res0419.dll"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    // With no file every string is empty, and the defaults show through.
    EXPECT_EQ(LoadDynStr(5095, InstOfLangRes), "");
    EXPECT_EQ(LoadDynStrDef(5095, "dflt", InstOfLangRes), "dflt");
    bool found = true;
    EXPECT_EQ(LoadRawText("ABOUT", InstOfLangRes, &found), "");
    EXPECT_FALSE(found);
}

TEST_F(LangFiles, StringsAreCutTo1023CharactersAndDefaultsFillGaps)
{
    std::string cyr1500, ascii1500;
    // The Cyrillic letter takes two bytes in UTF-8, so its cut text is 2046 bytes long. A cut at
    // byte 1023 would end in the middle of the 512th letter.
    for (int i = 0; i < 1500; ++i) cyr1500 += "Ж", ascii1500 += char('a' + i % 26);
    // Exactly at the limit, so it must come back uncut.
    std::string exact(1023, 'q');
    auto bytes = BuildLangContainer({{1, cyr1500}, {2, ascii1500}, {3, exact}, {4, ""}},
                                    {{"ABOUT", "line one\nline two"}, {"EMPTY", ""}});
    std::string why;
    auto file = TLangRes::Parse(bytes.data(), bytes.size(), &why);
    ASSERT_TRUE(file) << why;

    std::string cut = LoadDynStr(1, file.get());
    EXPECT_EQ(Utf8Length(cut), 1023u);
    EXPECT_EQ(cut, cyr1500.substr(0, 2 * 1023));  // whole characters, not bytes
    EXPECT_EQ(LoadDynStr(2, file.get()), ascii1500.substr(0, 1023));
    EXPECT_EQ(LoadDynStr(3, file.get()), exact);

    struct Case { int id; const char* def; std::string want; } cases[] = {
        {4, "d", "d"},        // empty string in the file
        {99, "d", "d"},       // missing id
        {-1, "d", "d"},
        {3, "d", exact},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadDynStrDef(c.id, c.def, file.get()), c.want) << c.id;
    EXPECT_EQ(LoadDynStr(1, nullptr), "");

    bool found = false;
    EXPECT_EQ(LoadRawText("ABOUT", file.get(), &found), "line one\nline two");
    EXPECT_TRUE(found);
    // An empty text and a missing one both return ""; only found tells them apart. The next lookup
    // shows that a miss sets found back to false and that names are case-sensitive.
    EXPECT_EQ(LoadRawText("EMPTY", file.get(), &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(LoadRawText("about", file.get(), &found), "");
    EXPECT_FALSE(found);
}

TEST(LangContainer, EveryTruncationAndEveryFlippedBitIsRefused)
{
    std::string why;
    std::vector<uint8_t> good = ReadAll(LangFilePath(25));
    ASSERT_TRUE(TLangRes::Parse(good.data(), good.size(), &why)) << why;
    // Begins at a length of 0 and ends one byte short of the full file, so losing just the last
    // byte must be noticed too. The loops assert, so the first failure ends the test instead of
    // flooding the output.
    for (size_t n = 0; n < good.size(); ++n)
        ASSERT_FALSE(TLangRes::Parse(good.data(), n, &why)) << "cut to " << n;
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        // One bit is flipped in each byte, and its place moves along: bit 0 in byte 0, bit 1 in
        // byte 9. The checksum covers the bytes from 32 on, so a flip in the header before them
        // must be caught by the checks of the header fields or by the comparison with the stored
        // checksum.
        bad[i] ^= uint8_t(1u << (i % 8));
        ASSERT_FALSE(TLangRes::Parse(bad.data(), bad.size(), &why)) << "byte " << i;
    }
}

TEST(LangContainer, ChecksumIsCrc32AtEveryLengthAndAlignment)
{
    // The standard check value, and a bit-by-bit CRC-32 over every length and start.
    const char* nine = "123456789";
    EXPECT_EQ(LangCrc32(reinterpret_cast<const uint8_t*>(nine), 9), 0xCBF43926u);
    std::vector<uint8_t> data(80);
    // A pattern of changing bytes, so that swapped or skipped bytes alter the checksum.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + 11);
    // Eight starting places and all lengths that fit, down to 0, reach each split of the data into
    // an unaligned head, whole blocks and a tail.
    for (size_t from = 0; from < 8; ++from)
        for (size_t n = 0; from + n <= data.size(); ++n) {
            // The plain reference method: begin with all ones, shift out one bit at a time, lowest
            // first, and invert at the end. It is slow but easy to check against, so LangCrc32 can
            // be made faster without changing the expected values.
            uint32_t crc = 0xFFFFFFFFu;
            for (size_t i = from; i < from + n; ++i) {
                crc ^= data[i];
                for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
            }
            ASSERT_EQ(LangCrc32(data.data() + from, n), crc ^ 0xFFFFFFFFu) << from << " " << n;
        }
}

TEST(LangContainer, Utf8IsCheckedWhereverItStandsAmongAscii)
{
    // A faulty or a good sequence at every place in runs of ASCII longer and shorter than 8.
    struct Case {
        const char* bytes;
        bool valid;
    };
    // The good pieces are sequences of two, three and four bytes. The bad ones are a continuation
    // byte without a lead, an overlong form, a surrogate, a lead byte without its continuation,
    // and a value above the Unicode range.
    const Case pieces[] = {
        {"\xD0\x96", true}, {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true}, {"\x80", false},
        {"\xC0\xAF", false}, {"\xED\xA0\x80", false}, {"\xD0", false}, {"\xF4\x90\x80\x80", false},
    };
    for (const Case& c : pieces)
        for (size_t before = 0; before < 18; ++before)
            for (size_t after : {0, 1, 7, 8, 9}) {
                const std::string text = std::string(before, 'a') + c.bytes + std::string(after, 'b');
                EXPECT_EQ(IsValidUtf8(text), c.valid) << before << " " << after << " " << c.valid;
            }
    EXPECT_TRUE(IsValidUtf8(std::string(40, 'x')));
}

TEST(LangContainer, InconsistentTablesAreRefusedEvenWithAMatchingChecksum)
{
    // Two strings and one raw text: string entries at 32 and 44, the raw entry at 56,
    // the texts from 72 on ("abc", "de", "ABOUT", "xyz").
    const auto good = BuildLangContainer({{7, "abc"}, {9, "de"}}, {{"ABOUT", "xyz"}});
    // Writes four bytes, lowest first, so the value 8 becomes 08 00 00 00.
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    // A string entry is 12 bytes: id, offset and length. A raw entry is 16: offset and length of
    // the name, then of the data. The large values also catch sums that wrap at 32 bits: offset 72
    // plus length 0xFFFFFFFF would wrap to 71, and 0x7FFFFFFF raw entries of 16 bytes from 56 on
    // would wrap to 40, both inside the file. Id 100 in the first entry is greater than the 9 that
    // follows it.
    struct Case { const char* what; size_t at; uint32_t value; } cases[] = {
        {"version", 4, 2},
        {"header size", 6, 16},
        {"string count past the end", 12, 0x10000000},
        {"raw count past the end", 16, 0x7FFFFFFF},
        {"size field", 24, 10},
        {"reserved", 28, 1},
        {"ids out of order", 32, 100},
        {"string offset past the end", 36, 0xFFFFFFF0},
        {"string offset into the tables", 36, 8},
        {"string length past the end", 40, 0xFFFFFFFF},
        {"raw name offset past the end", 56, 5000},
        {"raw name empty", 60, 0},
        {"raw data length past the end", 68, 1000},
    };
    std::string why;
    ASSERT_TRUE(TLangRes::Parse(good.data(), good.size(), &why)) << why;
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        put(bad, c.at, c.value);
        // The checksum over the bytes from 32 on is stored at 20. Without renewing it, damage in
        // the tables would be refused for the checksum alone and their own checks would never be
        // reached.
        put(bad, 20, LangCrc32(bad.data() + 32, bad.size() - 32));
        EXPECT_FALSE(TLangRes::Parse(bad.data(), bad.size(), &why)) << c.what;
    }
    // Text bytes that are not UTF-8, or a zero byte inside a text.
    for (size_t at : {size_t(72), good.size() - 1, good.size() - 4}) {  // string, raw text, raw name
        for (uint8_t byte : {uint8_t(0xFF), uint8_t(0xC0), uint8_t(0x80), uint8_t(0x00)}) {
            std::vector<uint8_t> bad = good;
            bad[at] = byte;
            // Renewed here too, so that the refusal comes from the check of the text itself.
            put(bad, 20, LangCrc32(bad.data() + 32, bad.size() - 32));
            EXPECT_FALSE(TLangRes::Parse(bad.data(), bad.size(), &why)) << at << " " << int(byte);
        }
    }
}

TEST_F(LangFiles, FilesThatAreNoLanguageFilesAreRefusedWithoutHanging)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string base = dir.path().toStdString();
    WriteAll(base + "/empty", {});
    WriteAll(base + "/text", {'h', 'e', 'l', 'l', 'o'});
    ::mkdir((base + "/folder").c_str(), 0700);
    ::mkfifo((base + "/pipe").c_str(), 0600);  // opening it must not wait for a writer
    for (const char* name : {"empty", "text", "folder", "pipe", "missing"}) {
        std::string why;
        EXPECT_FALSE(TLangRes::Load(base + "/" + name, &why)) << name;
        // Each refusal must give a reason; LangFiles::Built, for one, prints it when a load fails.
        EXPECT_FALSE(why.empty()) << name;
    }
    // The same file copied elsewhere loads, so the refusals are about the contents.
    WriteAll(base + "/copy", ReadAll(LangFilePath(9)));
    std::string why;
    EXPECT_TRUE(TLangRes::Load(base + "/copy", &why)) << why;
}

TEST(LangSource, TextSourcesAreReadOrRefusedWithTheLine)
{
    // why is compared as a prefix, so a message may go on after the words given here. The line
    // number counts from 1.
    struct Case {
        const char* source;
        bool ok;
        const char* why;  // start of the message when refused
    } cases[] = {
        {"# c\n\n5000 Hello\n5001  \\sTwo\\nlines\\t\\\\\n@ABOUT\nA\n\nB\n@END\n", true, ""},
        {"5000 a\n5000 b\n", false, "line 2: id 5000 twice"},
        {"abc\n", false, "line 1: expected an id"},
        {"5000x y\n", false, "line 1: expected a blank"},
        {"5000 bad \\q\n", false, "line 1: unknown escape"},
        {"5000 end\\\n", false, "line 1: lone backslash"},
        {"@ABOUT\nnever ends\n", false, "raw text ABOUT has no @END"},
        {"@\n", false, "line 1: raw text without a name"},
        {"5000 \xFF\n", false, "the source is not UTF-8"},
    };
    for (const auto& c : cases) {
        std::map<uint32_t, std::string> strings;
        std::map<std::string, std::string> raw;
        std::string why;
        EXPECT_EQ(ParseLangSource(c.source, strings, raw, &why), c.ok) << c.source;
        if (!c.ok) {
            EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
        }
    }
    std::map<uint32_t, std::string> strings;
    std::map<std::string, std::string> raw;
    // The message pointer may be null.
    ASSERT_TRUE(ParseLangSource(cases[0].source, strings, raw, nullptr));
    EXPECT_EQ(strings[5000], "Hello");
    EXPECT_EQ(strings[5001], " Two\nlines\t\\");
    // The lines of a raw text are joined by line feeds, with none after the last; an empty line
    // inside is kept.
    EXPECT_EQ(raw["ABOUT"], "A\n\nB");
}

TEST(LangLocale, GetResIdReadsTheKeyedEntry)
{
    // -1 stands for no usable id, whether the key is missing or its value is not a number. Names
    // match without regard to case, so "h=5070" answers "H". A bad first entry is not passed over:
    // with "C=" before "C=3" the result is -1, not 3.
    struct Case { const char* key; QStringList list; int want; } cases[] = {
        {"H", {"C=5058"}, -1},
        {"H", {"H=abc"}, -1},
        {"H", {"h=5070"}, 5070},
        {"C", {"C=5058", "H=5070"}, 5058},
        {"H", {"C=5058", "H=5070"}, 5070},
        {"C", {}, -1},
        {"C", {"", "C"}, -1},          // no "=": not an entry
        {"C", {"CC=1", "C=2"}, 2},     // the whole name must match
        {"C", {"C=", "C=3"}, -1},      // the first entry counts, empty is no number
        {"I", {"I=5022"}, 5022},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetResId(c.key, c.list), c.want) << c.key << " in " << c.list.join('|').toStdString();
}

namespace {

// A control with localisation that records the order it is asked in.
class Localizable : public QWidget, public TLangLocalizable {
public:
    Localizable(QWidget* parent, QString name, QStringList* log) : QWidget(parent), name_(std::move(name)), log_(log) {}
    void Localize(bool repaint) override
    {
        log_->append(name_ + (repaint ? "+" : "-"));
        // Deleting a sibling takes it out of the form's children while LangLocalize is still going
        // through them, so a plain list of pointers made beforehand would lead to a dead control.
        // victim is not reset, so Localize may run only once on a control that has one.
        delete victim;
    }
    QWidget* victim = nullptr;  // deleted by Localize, as a control may drop a sibling

private:
    QString name_;
    QStringList* log_;
};

}  // namespace

TEST_F(LangFiles, LangLocalizeVisitsTheFormsOwnControlsInOrder)
{
    // Declared before the form, so it outlives the controls that hold its address.
    QStringList log;
    QWidget form;
    new Localizable(&form, "a", &log);
    auto* panel = new QFrame(&form);
    new Localizable(panel, "b", &log);
    new QLabel("plain", &form);
    auto* dialog = new QDialog(&form);  // a window of its own: its controls are its own
    new Localizable(dialog, "x", &log);
    auto* c = new Localizable(&form, "c", &log);
    c->victim = new Localizable(&form, "gone", &log);
    LangLocalize(&form);
    // "+" shows that each control was asked to repaint. b is reached through the panel, x is left
    // to its dialog, and "gone" was deleted by c before its turn.
    EXPECT_EQ(log, (QStringList{"a+", "b+", "c+"}));
    LangLocalize(nullptr);
}

TEST_F(LangFiles, LangLocaleTextLoadsFromTheCurrentFile)
{
    SeenBox seen;
    AnswerBoxes(seen);
    ASSERT_TRUE(LoadLangLocale(25));
    // set is the expected result: whether the list has an entry for the key. Without one the text
    // must stay as it was, which is why each round begins with "unchanged".
    struct Case { QStringList list; const char* key; bool set; QString text; } cases[] = {
        {{"C=5095"}, "C", true, "Стоп"},
        {{"C=5058", "H=5070"}, "H", true,
         "Загружается палитра из файла с расширением PAL формата Microsoft Palette"},
        {{"C=5058"}, "H", false, "unchanged"},
        {{"C=4999"}, "C", true, ""},  // an id the file lacks empties the text
        {{}, "C", false, "unchanged"},
    };
    for (const auto& c : cases) {
        QString text = "unchanged";
        EXPECT_EQ(LangLocaleText(c.list, c.key, &text), c.set) << c.list.join('|').toStdString();
        EXPECT_EQ(text, c.text) << c.list.join('|').toStdString();
    }
    EXPECT_FALSE(LoadLangLocale(0x7777));
    QString text = "unchanged";
    // Still true with no file loaded: the result speaks of the entry in the list, not of the text
    // found, and the text is emptied.
    EXPECT_TRUE(LangLocaleText({"C=5095"}, "C", &text));
    EXPECT_EQ(text, "");
}

TEST(LangFormats, TextsThatTheProgramFormatsMustTakeItsArguments)
{
    // ok means that LangFormatFault returns an empty string. Flags and fixed widths are free, but
    // kind, length and order of the arguments must fit, since printf would otherwise read values
    // that were not passed. "%n", "*" and numbered arguments are refused as well. For 5025 "%lu %u
    // %d %d" fails on the length alone, and "%u %u %d" for one argument too few.
    struct Case { int id; const char* text; bool ok; } cases[] = {
        {5025, "%u -> %u, %d (%d%%)", true},
        {5025, "%5u %-3u %+d %02d", true},
        {5025, "%s %u %d %d", false},
        {5025, "%u %u %d", false},
        {5025, "%u %u %d %d %d", false},
        {5025, "%u %u %d %n", false},
        {5025, "%u %u %*d", false},
        {5025, "%1$u %2$u %3$d %4$d", false},
        {5025, "%lu %u %d %d", false},
        {5080, "GIF%s %d %d %d %d %u", true},
        {5080, "GIF%s %d %d %d %d", false},
        {5100, "%lld x %lld", true},
        {5100, "%d x %d", false},
        {5065, "%s?", true},
        {5065, "%ls?", false},
        {5021, "50%%", true},
        {5021, "100%", false},    // a lone % at the end
        {5013, "100%", true},     // a caption is never formatted
        {5013, "%s %n", true},
        {5063, "cannot open %s", false},
    };
    for (const auto& c : cases) {
        auto bytes = BuildLangContainer({{uint32_t(c.id), c.text}}, {});
        // Parse accepts these texts, since it looks at the container and not at formats; the
        // argument check is a separate step after it.
        auto file = TLangRes::Parse(bytes.data(), bytes.size(), nullptr);
        ASSERT_TRUE(file);
        EXPECT_EQ(LangFormatFault(*file).empty(), c.ok) << c.id << " " << c.text;
    }
    struct Raw { const char* text; bool ok; } raws[] = {
        {"v%d.%d.%d of %s", true}, {"%s %d %d %d", false}, {"v%d.%d", false}, {"", false},
    };
    for (const auto& r : raws) {
        // ABOUT always carries stray conversions here, and the first case still passes, so only
        // ABOUTDIAL is held to its arguments. An empty ABOUTDIAL is refused.
        auto bytes = BuildLangContainer({}, {{"ABOUTDIAL", r.text}, {"ABOUT", "100% %n"}});
        auto file = TLangRes::Parse(bytes.data(), bytes.size(), nullptr);
        ASSERT_TRUE(file);
        EXPECT_EQ(LangFormatFault(*file).empty(), r.ok) << r.text;
    }
}

TEST_F(LangFiles, LoadLangLocaleRefusesDamagedOrMismatchedFiles)
{
    constexpr int32_t kId = 0x7FF0;  // a language of this test only
    const std::string path = LangFilePath(kId);
    ASSERT_EQ(path.rfind('/'), LangFilePath(9).rfind('/'));  // beside the test program
    auto good = BuildLangContainer({{5025, "%u %u %d %d"}, {5095, "ok"}}, {});
    // A well-formed container with a valid checksum; only the arguments of 5025 are wrong, so this
    // refusal must come from the format check.
    auto bad = BuildLangContainer({{5025, "%s"}, {5095, "ok"}}, {});
    auto cut = good;
    cut.resize(cut.size() - 1);
    // The good file comes first, so each later refusal also has to clear a file that was loaded,
    // not just leave null in place.
    struct Case { const char* what; const std::vector<uint8_t>* bytes; bool ok; } cases[] = {
        {"good", &good, true}, {"wrong arguments", &bad, false}, {"cut short", &cut, false}};
    for (const auto& c : cases) {
        // A fresh box in each round, so count is that of this load alone: one message for a
        // refusal, none for success.
        SeenBox seen;
        AnswerBoxes(seen);
        WriteAll(path, *c.bytes);
        EXPECT_EQ(LoadLangLocale(kId), c.ok) << c.what;
        EXPECT_EQ(InstOfLangRes != nullptr, c.ok) << c.what;
        EXPECT_EQ(LoadDynStr(5095, InstOfLangRes), c.ok ? "ok" : "") << c.what;
        EXPECT_EQ(seen.count, c.ok ? 0 : 1) << c.what;
        if (!c.ok) {
            EXPECT_EQ(seen.text, "Load failed for Res7FF0.dll");
        }
    }
    // The rounds use EXPECT, which goes on after a failure, so this line is reached and the test's
    // file does not stay among the real ones.
    std::remove(path.c_str());
}
