#pragma once
// Kelvo's public header: the support code, the skinned controls and the animated view.
const char* KelvoVersion();

// Support: language files, key/value list, file walks, message boxes, cursors.
#include "kelvo/support/lang.h"
#include "kelvo/support/strlist.h"
#include "kelvo/support/enumfiles.h"
#include "kelvo/support/msgbox.h"
#include "kelvo/support/cursors.h"
#include "kelvo/support/hourcursor.h"
#include "kelvo/support/codechost.h"

// Skinned controls: gradient fill, background panel, label, buttons, check box, radio group,
// spin button, scroll bar.
#include "kelvo/controls/controls.h"

// View: the animated GIF view.
#include "kelvo/view/gifanimate.h"
