/*
 * Serves the coder's input from memory through one cursor that ReadBytes and TakeInput share, and
 * caps its output.
 */
#include "codec/lzw_memory.h"

#include <algorithm>
#include <cstring>

int MemoryLzw::ReadBytes(uint8_t* buffer, int n)
{
    const size_t take = std::min(size_t(std::max(n, 0)), left_);
    if (take) std::memcpy(buffer, in_, take);
    in_ += take;
    left_ -= take;
    return int(take);
}

bool MemoryLzw::TakeInput(const uint8_t*& data, size_t& n)
{
    // A null input passes only with nothing left.
    if (!in_ && left_) return false;
    data = in_;
    n = left_;
    in_ += left_;
    left_ = 0;
    return true;
}

void MemoryLzw::PutRow(const uint8_t* bytes, int n)
{
    // size_ never exceeds want_, so this cannot wrap: want_ 10, size_ 8, n 5 takes 2.
    const size_t take = std::min(size_t(std::max(n, 0)), want_ - size_);
    if (sink_) sink_->insert(sink_->end(), bytes, bytes + take);
    size_ += take;
}
