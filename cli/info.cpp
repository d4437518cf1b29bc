#include <cstdio>

#include "cli/commands.h"

int RunInfo(int, char**)
{
    std::fprintf(stderr, "ombrelt-cli: --info is not available yet\n");
    return 2;
}
