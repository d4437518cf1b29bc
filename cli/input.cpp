#include "cli/commands.h"

bool PrepareInput(const std::string& in, CodecHost&, std::string& gifPath)
{
    gifPath = in;  // BMP and JPEG inputs are converted once the picture import exists.
    return true;
}
