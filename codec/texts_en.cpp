// Stand-in English texts of the numbered messages, until the language files exist.
#include "codec/host.h"

const char* CodecHost::Text(int id)
{
    switch (id) {
    case 5030: return "Cannot open file %s";
    case 5049: return "%s is not a GIF file";
    case 5080: return "GIF%s: %d frame(s), %dx%d, %d bits, %u bytes";
    case 5097: return "Cannot write %s: %s";
    case 5098: return "%s is too large to load in full; %d frame(s) kept";
    default: return "";
    }
}
