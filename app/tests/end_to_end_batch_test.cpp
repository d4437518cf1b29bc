// Batch mode as the user runs it: the options ticked in the advanced options dialog, the
// switch clicked, over a temporary folder tree of real files.
#include <map>
#include <vector>

#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include "app/ext_options.h"
#include "app/tests/end_to_end_fixture.h"
#include "kelvo/kelvo.h"

namespace {

// A folder tree of real files: two GIFs at the top, one in a subfolder, a BMP that the batch
// leaves alone.
struct Tree {
    std::string root;
    std::vector<std::pair<std::string, std::string>> gifs; // path, corpus file
    std::string bmp;
};

Tree MakeTree(const std::string& root)
{
    Tree t{root, {}, root + "/photo.bmp"};
    QDir().mkpath(Q(root + "/sub"));
    t.gifs = {{root + "/sub/clock.gif", "animations/ajax_clock_small-4cee02ea.gif"},
              {root + "/a-spinner.gif", "animations/spinner-ca65bd98.gif"},
              {root + "/b-hippo.GIF", "real/hippopotamus.regular.gif"}};
    for (const auto& [path, corpus] : t.gifs) CopyBytes(Corpus(corpus), path);
    CopyBytes(Corpus("raster/hippopotamus.bmp"), t.bmp);
    return t;
}

} // namespace

class BatchScenario : public UserScenario {
protected:
    // The switch as the user clicks it; true when the lamps were lit while it ran and are
    // out again.
    void RunBatch()
    {
        bool litWhileRunning = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (W().FBatchRunning && W().LeftLamp->isVisible() && W().RightLamp->isVisible()) litWhileRunning = true;
        });
        probe.start(1);
        Click(W().webSwitch);
        probe.stop();
        EXPECT_TRUE(litWhileRunning) << "the lamps light while the batch runs";
        EXPECT_FALSE(W().FBatchRunning);
        EXPECT_FALSE(W().LeftLamp->isVisible());
        EXPECT_FALSE(W().RightLamp->isVisible());
    }

    // The lines of the files, in the order the batch did them: (name, source, result).
    struct Line { QString name; qint64 source, result; };
    std::vector<Line> FileLines()
    {
        std::vector<Line> lines;
        static const QRegularExpression re("^(\\d+) -> (\\d+); (-?\\d+)%\\t(.+)$");
        for (const QString& l : ReportLines()) {
            const auto m = re.match(l);
            if (m.hasMatch()) lines.push_back({m.captured(4), m.captured(1).toLongLong(), m.captured(2).toLongLong()});
        }
        return lines;
    }
};

TEST_F(BatchScenario, ATestRunOverATreeReportsEveryGifAndWritesNothing)
{
    const Tree tree = MakeTree(TempDir() + "/tree");
    std::map<std::string, std::string> before;
    for (const auto& [path, corpus] : tree.gifs) before[path] = FileBytes(path);
    StartIn(tree.root);
    SetOption(&TExtOptions::webRecurseSubDir, true);
    SetOption(&TExtOptions::webSaveResult, false);

    RunBatch();
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 3u) << ReportText().toStdString();
    // The subfolder first, then the folder's own files by name.
    EXPECT_EQ(lines[0].name, "clock");
    EXPECT_EQ(lines[1].name, "a-spinner");
    EXPECT_EQ(lines[2].name, "b-hippo");
    qint64 source = 0, result = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].source, qint64(before[tree.gifs[i].first].size())) << lines[i].name.toStdString();
        source += lines[i].source;
        result += lines[i].result;
    }
    const QStringList all = ReportLines();
    const int marker = all.indexOf("======= TEST =======");
    ASSERT_GE(marker, 0) << ReportText().toStdString();
    ASSERT_EQ(marker, all.size() - 2) << "the marker and the totals close the run";
    EXPECT_TRUE(all.last().contains(QString::number(source))) << all.last().toStdString();
    EXPECT_TRUE(all.last().contains(QString::number(result))) << all.last().toStdString();

    for (const auto& [path, bytes] : before) EXPECT_EQ(FileBytes(path), bytes) << path << " was written";
    EXPECT_EQ(FileBytes(tree.bmp), FileBytes(Corpus("raster/hippopotamus.bmp")));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BatchScenario, ASavingRunReplacesEverySourceWithItsResult)
{
    const Tree tree = MakeTree(TempDir() + "/tree");
    StartIn(tree.root);
    SetOption(&TExtOptions::webRecurseSubDir, false);
    SetOption(&TExtOptions::webSaveResult, true);

    RunBatch();
    const auto lines = FileLines();
    ASSERT_EQ(lines.size(), 2u) << "the subfolder is left out: " << ReportText().toStdString();
    EXPECT_EQ(lines[0].name, "a-spinner");
    EXPECT_EQ(lines[1].name, "b-hippo");
    EXPECT_TRUE(ReportLines().contains("====================")) << ReportText().toStdString();
    // Each saved file is its result: its size is the reported one, and it still reads as a GIF
    // of the same frames.
    for (size_t i = 1; i < tree.gifs.size(); ++i) {
        const std::string& path = tree.gifs[i].first;
        const Line& line = lines[i - 1];
        EXPECT_EQ(qint64(FileBytes(path).size()), line.result) << path;
        EXPECT_LE(line.result, line.source) << path << " grew";
    }
    EXPECT_EQ(FileBytes(tree.gifs[0].first), FileBytes(Corpus(tree.gifs[0].second))) << "not in the walk";
    OpenFromList("a-spinner.gif");
    EXPECT_EQ(W().Src->FrameCount(), 12);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BatchScenario, TheLanguageStaysWhileABatchRuns)
{
    const Tree tree = MakeTree(TempDir() + "/tree");
    StartIn(tree.root);
    SetOption(&TExtOptions::webRecurseSubDir, true);
    SetOption(&TExtOptions::webSaveResult, false);
    // A click on the language switch while the batch is at its second file.
    bool clicked = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!clicked && W().FBatchRunning && FileLines().size() == 1) {
            clicked = true;
            Click(W().webRusLat);
        }
    });
    probe.start(1);
    RunBatch();
    probe.stop();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(Language, 9);
    EXPECT_EQ(FileLines().size(), 3u) << "every line of the batch is still there: " << ReportText().toStdString();
    EXPECT_TRUE(ReportLines().contains("======= TEST =======")) << ReportText().toStdString();
    // Once it is done, the switch works again.
    Click(W().webRusLat);
    EXPECT_EQ(Language, 25);
}

