// The codec may not use raster above it.
#include "raster/colour.h"
