/*
 * Reports the OMBRELT_VERSION string as Kelvo's own version.
 */
#include "kelvo/kelvo.h"

#include "ombrelt_version.h"

const char* KelvoVersion() { return OMBRELT_VERSION; }
