// ombrelt-cli: the codec and the optimiser from the command line.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "ombrelt_version.h"

// Dispatches on the first argument alone. Help and version are answered before CliTextsReady is
// asked, so they still work when that check fails, and whatever is not a known command goes on to
// RunCompress as an option or an input name.
static void PrintHelp()
{
    std::printf(
        "ombrelt-cli " OMBRELT_VERSION " - makes GIF files smaller without changing how they look\n"
        "\n"
        "usage:\n"
        "  ombrelt-cli --info FILE...                 summary and one line per frame\n"
        "  ombrelt-cli --frames IN DIR                each composed frame as DIR/frame-NNNN.png\n"
        "  ombrelt-cli [OPTIONS] IN -o OUT            compress IN into OUT\n"
        "  ombrelt-cli [OPTIONS] --batch DIR [--recurse] [--save]\n"
        "                                             compress every GIF of DIR\n"
        "\n");
    PrintCompressHelp();
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintHelp();
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        PrintHelp();
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("ombrelt-cli " OMBRELT_VERSION "\n");
        return 0;
    }
    if (!CliTextsReady()) return 1;
    if (!std::strcmp(argv[1], "--info")) return RunInfo(argc - 2, argv + 2);
    if (!std::strcmp(argv[1], "--frames")) return RunFrames(argc - 2, argv + 2);
    // One argument is dropped here and not two: argv[1] is already part of what RunCompress has to
    // parse, while --info and --frames have done their work.
    return RunCompress(argc - 1, argv + 1);
}
