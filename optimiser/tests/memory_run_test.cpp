// A run that keeps its result in memory (as the command-line tool asks) gives the bytes
// and sizes the run through temporary files gives, and writes no file at all.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/filewalk.h"
#include "codec/gif_io.h"
#include "codec/tempfiles.h"
#include "corpus.h"
#include "optimiser/gif_comments.h"
#include "optimiser/optimiser.h"
#include "test_doc.h"

namespace {

// A file that cannot be opened gives an empty vector, because reading from a closed stream ends at
// once; no error is raised here.
std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the source afresh into a new document and host, so nothing one run leaves in them can
// reach the next. A source that cannot be read comes back as a default result, and the test checks
// ran before it uses any other field.
CompressResult RunOnce(const std::string& file, const CompressSettings& s, const std::string& folder)
{
    GifDocument doc;
    RecordingHost host;
    doc.FSourceName = file;
    doc.FTempFolder = folder;
    if (!ReadGif(doc, host)) return CompressResult();
    return Compress(doc, host, s);
}

}  // namespace

TEST(MemoryRun, GivesTheBytesOfTheRunThroughFilesAndWritesNothing)
{
    struct Setting {
        const char* what;
        CompressSettings s;
    };
    // All five entries start from the default settings, so each differs from the first only in the
    // fields set below.
    std::vector<Setting> settings(5);
    settings[0].what = "default";
    settings[1].what = "comments kept";
    settings[1].s.keepComments = true;
    settings[2].what = "colour level 2";
    settings[2].s.FReduceLevel = 2;
    settings[3].what = "exact run";
    settings[3].s.exactRun = true;
    settings[4].what = "no global palette, interlace set";
    settings[4].s.useGlobPal = false;
    settings[4].s.webInterlace = 2;
    // An animation with comments, which the result gets only when they are kept.
    ScopedTempDir sources;
    const std::string commented = sources.Path() + "/commented.gif";
    {
        std::vector<uint8_t> bytes = Bytes(CorpusPath("real/animated-red-blue.gif"));
        // The second comment is 300 bytes long, more than the 255 a GIF sub-block can hold, so it
        // has to span several sub-blocks.
        ASSERT_TRUE(InsertGifComments(bytes, {"Drawn by A. Author", std::string(300, 'c')}));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before any run reads it.
        std::ofstream(commented, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    const std::string files[] = {
        CorpusPath("real/hat.gif"),                // a still
        CorpusPath("real/animated-red-blue.gif"),  // an animation the exact version wins
        CorpusPath("real/pjw-thumbnail.gif"),      // nothing smaller than the source
        commented,
        CorpusPath("animations/loadingAnimation-ce226803.gif"),
        CorpusPath("animations/icon_lol-6ec199f5.gif"),
    };
    for (const std::string& file : files) {
        const std::string rel = file.substr(file.find_last_of('/') + 1);
        for (const Setting& set : settings) {
            SCOPED_TRACE(rel + ", " + set.what);
            // Each pair of runs gets its own two folders, so an entry found in inMemory can only
            // come from the second run. viaFiles has to live until the result file has been read
            // back for the comparison.
            ScopedTempDir viaFiles, inMemory;
            const CompressResult f = RunOnce(file, set.s, viaFiles.Path());
            ASSERT_TRUE(f.ran);
            CompressSettings s = set.s;
            s.resultInMemory = true;
            const CompressResult m = RunOnce(file, s, inMemory.Path());
            ASSERT_TRUE(m.ran);
            EXPECT_TRUE(m.resultBytes == Bytes(f.resultName)) << m.resultBytes.size() << " bytes in memory, "
                                                              << Bytes(f.resultName).size() << " in the file";
            EXPECT_EQ(m.resultSize, m.resultBytes.size());
            EXPECT_EQ(m.resultSize, f.resultSize);
            EXPECT_EQ(m.exactKept, f.exactKept);
            EXPECT_EQ(m.globalPaletteKept, f.globalPaletteKept);
            EXPECT_EQ(m.nothingGained, f.nothingGained);
            // Two comments are expected only for the source prepared above and only with
            // keepComments set; any other pairing must give none.
            EXPECT_EQ(ReadGifComments(m.resultBytes).size(), set.s.keepComments && file == commented ? 2u : 0u);
            EXPECT_TRUE(m.resultName.empty()) << m.resultName;
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty list.
            EXPECT_TRUE(FolderEntries(inMemory.Path()).empty()) << "a file of the run in memory: "
                                                                << FolderEntries(inMemory.Path()).front();
        }
    }
}
