// Which versions a run makes: however the exact version comes out, the result is never
// larger than the source recoded with shorter image data.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/gif_io.h"
#include "codec/tempfiles.h"
#include "corpus.h"
#include "optimiser/optimiser.h"
#include "optimiser/stream_recoder.h"
#include "test_doc.h"

TEST(RunCandidates, NeverLargerThanTheRecodedSource)
{
    const char* files[] = {
        "real/gifplayer-muybridge.gif",  // an exact version larger than the source
        "real/image-gif/moon_impact.gif",
        "real/hibiscus.regular.gif",
    };
    for (const char* rel : files) {
        const std::string file = CorpusPath(rel);
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> recoded{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(recoded.empty()) << rel;
        if (!RecodeGifStreams(recoded)) continue;
        GifDocument doc;
        RecordingHost host;
        ScopedTempDir temp;
        doc.FSourceName = file;
        doc.FTempFolder = temp.Path();
        ASSERT_TRUE(ReadGif(doc, host)) << rel;
        CompressSettings s;
        s.resultInMemory = true;
        const CompressResult res = Compress(doc, host, s);
        ASSERT_TRUE(res.ran) << rel;
        EXPECT_LE(res.resultSize, recoded.size()) << rel;
    }
}
