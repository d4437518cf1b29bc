// The palette file reader on any bytes: at most 256 colours, never more than the bytes
// hold, and what it reads writes back to a file that reads the same.
#include <cstdlib>
#include <vector>

#include "palette/pal_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> colours = {0x123456};
    if (!ParsePalFile(data, size, colours)) {
        if (colours != std::vector<uint32_t>{0x123456}) std::abort();  // a refusal leaves them alone
        return 0;
    }
    if (colours.empty() || colours.size() > 256 || 24 + 4 * colours.size() > size) std::abort();
    const std::vector<uint8_t> again = PalFileBytes(colours);
    std::vector<uint32_t> back;
    if (!ParsePalFile(again.data(), again.size(), back) || back != colours) std::abort();
    return 0;
}
