// Placeholder bodies so the tree links while the codec is written.
#include "codec/codec.h"

#include <cstring>

struct GIFLZW::State {};
GIFLZW::GIFLZW() : s_(nullptr) {}
GIFLZW::~GIFLZW() {}
bool GIFLZW::DecodeImage(int, int) { return false; }
bool GIFLZW::Encode(int) { return false; }
int DECODE::ReadBytes(uint8_t*, int) { return 0; }
void DECODE::PutRow(const uint8_t*, int) {}
int ENCODE::ReadBytes(uint8_t*, int) { return 0; }
void ENCODE::PutRow(const uint8_t*, int) {}
BMPItem::BMPItem(const uint8_t d[10]) { std::memcpy(SrcDescriptor, d, 10); }
bool ReadGif(GifDocument&, CodecHost&) { return false; }
uint32_t WriteGif(GifDocument&, CodecHost&, const std::string&) { return 0; }
bool WriteFrameData(int, FILE*, bool, int, int, const uint8_t*) { return false; }
