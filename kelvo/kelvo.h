#pragma once
// Kelvo's public header: the support code, the skinned controls and the animated view.
const char* KelvoVersion();
