// Raster may not use the optimiser above it.
#include "optimiser/optimiser.h"
