// Palette files as the editor writes and reads them, and what loading one does to the
// editor's table. No windows involved.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/filewalk.h"
#include "palette/pal_file.h"
#include "palette/palette_model.h"

namespace {

// Assembles the value from single bytes, low byte first, so the result doesn't depend on the
// machine's byte order. Each byte is widened to unsigned before the shift, since a byte of 128 or
// more shifted left by 24 would not fit a signed int. The index isn't checked: callers assert the
// buffer size first.
uint32_t LE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t LE16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }

// Multiplying by 0x010101 copies one value into all three channels: k = 7 with step 2 gives 14, or
// 0x0E0E0E. This holds up to 255; a larger value carries into the byte above, which matters only
// for entries past 256 in the 300-colour case below.
std::vector<uint32_t> Greys(int n, int step = 1)
{
    std::vector<uint32_t> v;
    for (int k = 0; k < n; ++k) v.push_back(uint32_t(k * step) * 0x010101u);
    return v;
}

// A model holding these colours, as the editor gets them from the run.
void LoadModel(PaletteModel& m, const std::vector<uint32_t>& colours, bool lockFirst = false)
{
    std::vector<uint8_t> pal;
    // Unpacks each colour into three bytes with the low byte, red, first, so 0x0000FF becomes 255,
    // 0, 0.
    for (uint32_t c : colours) pal.insert(pal.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    m.Load(pal.data(), int(colours.size()), nullptr, lockFirst);
}

// Gives each test its own fresh folder, so file names can repeat between tests and a listing shows
// only what that test made.
class PalFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ombrelt-pal-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Runs even when a test body stopped at a failed ASSERT. The recursive delete also takes the
    // links, pipes and subfolders some tests create.
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the bytes are on disk before the path is returned. An existing file of that name is
        // truncated.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // A file that can't be opened gives an empty vector, not an error, so callers compare sizes or
    // contents.
    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Names in the folder, to see that no passing file is left behind.
    std::vector<std::string> Names() const { return FolderEntries(dir_); }

    std::string dir_;
};

}  // namespace

TEST_F(PalFiles, TwoHundredColoursMakeAnEightHundredTwentyFourByteFile)
{
    std::vector<uint32_t> colours;
    // The three channels run differently, so swapped bytes would show: colour 199 is 199, 56, 99.
    for (int k = 0; k < 200; ++k) colours.push_back(uint32_t(k) | uint32_t(255 - k) << 8 | uint32_t(k / 2) << 16);
    const std::string path = dir_ + "/two-hundred.pal";
    int error = -1;
    ASSERT_TRUE(WritePalFile(path, colours, &error));
    EXPECT_EQ(error, 0);
    const std::vector<uint8_t> b = Read(path);
    ASSERT_EQ(b.size(), 824u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the eight bytes of tag and size: 824 - 8 = 816. The data chunk's
    // 804 is four bytes of version and count plus 200 entries of four bytes.
    EXPECT_EQ(LE32(b, 4), 816u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "PAL data");
    EXPECT_EQ(LE32(b, 16), 804u);
    EXPECT_EQ(LE16(b, 20), 0x0300u);
    EXPECT_EQ(LE16(b, 22), 200u);
    for (int k : {0, 1, 199}) {
        EXPECT_EQ(b[24 + 4 * k], uint8_t(k)) << k;
        EXPECT_EQ(b[25 + 4 * k], uint8_t(255 - k)) << k;
        EXPECT_EQ(b[26 + 4 * k], uint8_t(k / 2)) << k;
        EXPECT_EQ(b[27 + 4 * k], 0) << k;  // flags
    }
    EXPECT_EQ(b, PalFileBytes(colours));

    // Read back, it gives the same colours.
    std::vector<uint32_t> back;
    ASSERT_EQ(ReadPalFile(path, back), PalRead::Ok);
    EXPECT_EQ(back, colours);
}

TEST_F(PalFiles, MergedColoursAreStillSaved)
{
    PaletteModel m;
    LoadModel(m, Greys(200));
    m.CtrlClick(3);
    m.CtrlClick(7);
    m.CtrlClick(150);
    ASSERT_EQ(m.MergeSelected(), kMergeDone);
    m.AutoMerge(20);
    // Makes sure that entries really were merged away; otherwise the comparison below would prove
    // nothing.
    ASSERT_LT(m.CountColors(), 200);
    const std::vector<uint32_t> all = m.AllColors();
    EXPECT_EQ(all, Greys(200));  // removed entries are written with their colours too
    EXPECT_EQ(PalFileBytes(all).size(), 824u);
}

TEST(PalModel, SixteenFileColoursReplaceATwoHundredColourTable)
{
    PaletteModel m;
    LoadModel(m, Greys(200));
    m.CtrlClick(5);
    m.CtrlClick(9);  // a selection, which loading clears
    std::vector<uint32_t> file;
    // Full red with a little green, 0x0000FF up to 0x000FFF: no grey of the old table equals any
    // of these, so a leftover entry can't pass for a loaded one.
    for (int k = 0; k < 16; ++k) file.push_back(0x0000FFu + uint32_t(k) * 0x100u);
    ASSERT_TRUE(m.TakeFileColours(file));
    EXPECT_EQ(m.ColorCount, 16);
    EXPECT_EQ(m.CountColors(), 16);
    EXPECT_EQ(m.KeptColors(), file);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.Entries[i].State, psNormal) << i;
    int removed = 0;
    for (int i = 16; i < 200; ++i) removed += m.Entries[i].State == psRemoved;
    EXPECT_EQ(removed, 184);
    EXPECT_EQ(m.GridOrder(false).size(), 16u);
}

TEST(PalModel, TwoHundredFiftySixFileColoursSnapEachEntryToItsNearest)
{
    PaletteModel m;
    LoadModel(m, Greys(200));
    // The file's first 128 colours are the even greys; the rest lie far from every grey.
    std::vector<uint32_t> file = Greys(128, 2);
    for (int k = 0; k < 128; ++k) file.push_back(0xFFu | uint32_t(k) << 16);
    ASSERT_TRUE(m.TakeFileColours(file));
    // Unlike the 16-colour file, this one has more colours than the table, and the count stays at
    // 200 instead of growing to 256.
    EXPECT_EQ(m.ColorCount, 200);
    for (int g = 0; g < 200; ++g) {
        // An odd grey lies as near to the grey below as to the one above (both 1 away):
        // the lower file index wins, so two entries end up with the same colour.
        const uint32_t expected = uint32_t(g - g % 2) * 0x010101u;
        EXPECT_EQ(m.Entries[g].Color(), expected) << g;
        EXPECT_EQ(m.Entries[g].State, psNormal);
    }
    for (int i = 200; i < 256; ++i) EXPECT_EQ(m.Entries[i].State, psRemoved);
}

TEST_F(PalFiles, OtherRiffFilesAndShortFilesChangeNothing)
{
    const std::vector<uint8_t> good = PalFileBytes(Greys(16, 16));
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                 16, 0, 0, 0, 1, 0, 16, 0};
    // Pads to 44 bytes, room enough for a palette header and several entries, so the file can't be
    // turned down merely for being short.
    wave.resize(44, 0);
    std::vector<uint8_t> noEntries(good.begin(), good.begin() + 24);  // announces 16, holds none
    std::vector<uint8_t> partEntry(good.begin(), good.begin() + 27);  // and three bytes of one
    std::vector<uint8_t> zeroCount = PalFileBytes({});
    struct Case { const char* name; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"wave", wave},
        {"empty", {}},
        {"ten bytes", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 23)},
        {"no whole entry", noEntries},
        {"three bytes of an entry", partEntry},
        {"no entries at all", zeroCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker colour: a refused file must leave the caller's vector as it was, both when
        // parsed from memory and when read from disk.
        std::vector<uint32_t> colours = {0x123456};
        EXPECT_FALSE(ParsePalFile(c.bytes.data(), c.bytes.size(), colours));
        EXPECT_EQ(ReadPalFile(Write("case.pal", c.bytes), colours), PalRead::NotPalette);
        EXPECT_EQ(colours, std::vector<uint32_t>{0x123456});
    }
}

TEST_F(PalFiles, AFileIsReadOnlyAsFarAsItGoes)
{
    struct Case { int announced, held; size_t expected; };
    // The expected count is the smallest of the number announced, the entries held and 256.
    const Case cases[] = {{16, 8, 8}, {16, 16, 16}, {4, 16, 4}, {300, 300, 256}, {65535, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.announced << " announced, " << c.held << " held");
        std::vector<uint8_t> b = PalFileBytes(Greys(c.held));
        // Overwrites only the count word, low byte first: 300 is stored as 0x2C, 0x01.
        b[22] = uint8_t(c.announced);
        b[23] = uint8_t(c.announced >> 8);
        std::vector<uint32_t> colours;
        ASSERT_EQ(ReadPalFile(Write("short.pal", b), colours), PalRead::Ok);
        ASSERT_EQ(colours.size(), c.expected);
        EXPECT_EQ(colours.back(), uint32_t(c.expected - 1) * 0x010101u);
    }
}

TEST_F(PalFiles, FilesThatCannotBeOpenedAreToldApart)
{
    std::vector<uint32_t> colours;
    EXPECT_EQ(ReadPalFile(dir_ + "/missing.pal", colours), PalRead::CannotOpen);
    EXPECT_EQ(ReadPalFile(dir_, colours), PalRead::CannotOpen);  // a folder
    const std::string fifo = dir_ + "/pipe.pal";
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadPalFile(fifo, colours), PalRead::CannotOpen);  // and no hang
    EXPECT_TRUE(colours.empty());
}

TEST_F(PalFiles, SavingOverAFileReplacesItWholeAndLeavesNothingElse)
{
    // Far longer than the 36 bytes of a three-colour palette, so any old tail left behind would
    // show in the comparison.
    const std::string path = Write("old.pal", std::vector<uint8_t>(1000, 7));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WritePalFile(path, Greys(3)));
    EXPECT_EQ(Read(path), PalFileBytes(Greys(3)));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Names(), std::vector<std::string>{"old.pal"});

    // Through a link: the file it points to gets the palette, the link stays.
    const std::string link = dir_ + "/link.pal";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    ASSERT_TRUE(WritePalFile(link, Greys(5)));
    EXPECT_EQ(Read(path), PalFileBytes(Greys(5)));
    // lstat describes the link itself, where stat would follow it and report the file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A name that cannot take a file fails and leaves what is there alone.
    const std::string folder = dir_ + "/folder.pal";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    int error = 0;
    EXPECT_FALSE(WritePalFile(folder, Greys(3), &error));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(WritePalFile(dir_ + "/no-such-folder/x.pal", Greys(3), &error));
    EXPECT_NE(error, 0);
    std::vector<std::string> names = Names();
    // Folder listings come in no order this test relies on, so the names are sorted before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.pal", "link.pal", "old.pal"}));
}

TEST(PalModel, ASingleColourFileCannotTakeTheLastOpaqueColourFromALockedTable)
{
    PaletteModel m;
    LoadModel(m, Greys(10), true);
    // The locked first entry is reserved, so one file colour isn't enough; the refusal leaves all
    // ten entries counted. Two colours are accepted.
    EXPECT_FALSE(m.TakeFileColours({0xFF0000}));
    EXPECT_EQ(m.ColorCount, 10);
    ASSERT_TRUE(m.TakeFileColours({0xFF0000, 0x00FF00}));
    EXPECT_EQ(m.ColorCount, 2);
    EXPECT_TRUE(m.Entries[0].Locked);  // loading leaves the lock alone
}
