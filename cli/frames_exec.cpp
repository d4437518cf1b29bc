// --frames runs in ombrelt-cli-frames beside this program: it needs the view and Qt, which
// the other commands do without.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "kelvo/support/langfile.h"

int RunFrames(int argc, char** argv)
{
    const std::string tool = ProgramDir() + "/ombrelt-cli-frames";
    std::vector<char*> args;
    args.push_back(const_cast<char*>(tool.c_str()));
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(stdout);
    execv(tool.c_str(), args.data());
    std::fprintf(stderr, "ombrelt-cli: cannot start %s: %s\n", tool.c_str(), std::strerror(errno));
    return 1;
}
