#pragma once
// Kelvo's skinned controls: colours, gradients, pictures, the background panel, the styled
// label, the bitmap button, check box and radio group, the spin button and the scroll bar.

#include "kelvo/controls/colors.h"
#include "kelvo/controls/gradient.h"
#include "kelvo/controls/bitmap.h"
#include "kelvo/controls/background.h"
#include "kelvo/controls/label.h"
#include "kelvo/controls/webbtn.h"
#include "kelvo/controls/webcbx.h"
#include "kelvo/controls/webradio.h"
#include "kelvo/controls/webupdn.h"
#include "kelvo/controls/sbarex.h"
#include "kelvo/controls/register.h"
