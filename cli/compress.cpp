#include <cstdio>

#include "cli/commands.h"

void PrintCompressHelp() {}

int RunCompress(int, char**)
{
    std::fprintf(stderr, "ombrelt-cli: compression is not available yet\n");
    return 2;
}
