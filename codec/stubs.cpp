// Placeholder bodies so the tree links while the codec is written.
#include "codec/codec.h"

#include <cstring>

BMPItem::BMPItem(const uint8_t d[10]) { std::memcpy(SrcDescriptor, d, 10); }
bool ReadGif(GifDocument&, CodecHost&) { return false; }
uint32_t WriteGif(GifDocument&, CodecHost&, const std::string&) { return 0; }
bool WriteFrameData(int, FILE*, bool, int, int, const uint8_t*) { return false; }
