#pragma once
// The GIF codec: frame model, LZW coder, reader and writer.
#include "codec/containers.h"
#include "codec/gif_io.h"
#include "codec/gif_model.h"
#include "codec/host.h"
#include "codec/lzw.h"
