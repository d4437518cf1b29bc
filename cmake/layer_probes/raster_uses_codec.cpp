// Raster may use the codec below it.
#include "codec/gif_model.h"
#include "raster/colour.h"
