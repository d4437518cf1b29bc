// Stand-in English texts of the numbered messages, until the language files exist.
#include "codec/host.h"

const char* CodecHost::Text(int id)
{
    switch (id) {
    case 5030: return "Cannot open file %s";
    case 5049: return "%s is not a GIF file";
    case 5063: return "The file cannot be opened or written.";
    case 5080: return "GIF%s: %d frame(s), %dx%d, %d bits, %u bytes";
    case 5084: return "The file is neither a GIF, a JPEG nor a BMP picture.";
    case 5100: return "The picture is %lld x %lld pixels; a GIF picture can be at most 65535 x 65535.";
    case 5101: return "The picture is too large to convert (%lld x %lld pixels).";
    default: return "";
    }
}
