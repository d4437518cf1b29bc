// The optimiser may use both layers below it.
#include "codec/gif_model.h"
#include "optimiser/optimiser.h"
#include "raster/colour.h"
