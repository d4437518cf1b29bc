// ombrelt-cli-frames IN DIR: the --frames command of ombrelt-cli, which starts this program.
#include "cli/commands.h"

int main(int argc, char** argv)
{
    if (!CliTextsReady()) return 1;
    return RunFrames(argc - 1, argv + 1);
}
