#include <cstdio>

#include "cli/commands.h"

int RunFrames(int, char**)
{
    std::fprintf(stderr, "ombrelt-cli: --frames is not available yet\n");
    return 2;
}
