/*
 * Converts colour values between their stored number, their text and the QColor used for painting.
 * Two tables carry the data: kNames pairs values with names for both text directions, and
 * kSystemRoles maps the index in a system colour to a palette entry. A system colour stays a
 * reference as number and as text, and turns into RGB only in ColorToQColor, which ColorToRGB
 * builds on. What ColorToString writes, TryStringToColor reads back to the same value.
 */
#include "kelvo/controls/colors.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include <QGuiApplication>
#include <QPalette>

namespace {

struct NamedColor {
    TColor value;
    const char* name;
};

// Searched from the top in both directions, so a value or name should stand here once. The names
// end up in stored options; renaming one makes texts already written with it unreadable.
const NamedColor kNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"}, {clNone, "clNone"}, {clDefault, "clDefault"},
};

// Which palette entry stands for each system colour index.
struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Position is the index: clBtnFace is 0x8000000F, so it takes entry 15, counted from 0. Entries
// must keep the order of the constants in colors.h.
const SystemRole kSystemRoles[] = {
    {QPalette::Active, QPalette::Button},          // scroll bar
    {QPalette::Active, QPalette::Window},          // desktop background
    {QPalette::Active, QPalette::Highlight},       // active caption
    {QPalette::Inactive, QPalette::Mid},           // inactive caption
    {QPalette::Active, QPalette::Window},          // menu
    {QPalette::Active, QPalette::Base},            // window
    {QPalette::Active, QPalette::WindowText},      // window frame
    {QPalette::Active, QPalette::WindowText},      // menu text
    {QPalette::Active, QPalette::Text},            // window text
    {QPalette::Active, QPalette::HighlightedText}, // caption text
    {QPalette::Active, QPalette::Window},          // active border
    {QPalette::Active, QPalette::Window},          // inactive border
    {QPalette::Active, QPalette::Mid},             // application work space
    {QPalette::Active, QPalette::Highlight},       // highlight
    {QPalette::Active, QPalette::HighlightedText}, // highlight text
    {QPalette::Active, QPalette::Button},          // button face
    {QPalette::Active, QPalette::Dark},            // button shadow
    {QPalette::Disabled, QPalette::Text},          // grey text
    {QPalette::Active, QPalette::ButtonText},      // button text
    {QPalette::Inactive, QPalette::WindowText},    // inactive caption text
    {QPalette::Active, QPalette::Light},           // button highlight
    {QPalette::Active, QPalette::Shadow},          // 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},        // 3-D light
    {QPalette::Active, QPalette::ToolTipText},     // info text
    {QPalette::Active, QPalette::ToolTipBase},     // info background
};

QColor FromBGR(uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

} // namespace

QColor ColorToQColor(TColor c)
{
    if (c & clSystemColor) {
        // Only the low byte selects the entry; an index past the table, 25 or more, shows black.
        uint32_t index = c & 0xFF;
        if (index >= sizeof kSystemRoles / sizeof kSystemRoles[0]) return QColor(0, 0, 0);
        // Falls back to a default palette while no application object exists.
        QPalette pal = qGuiApp ? QGuiApplication::palette() : QPalette();
        return pal.color(kSystemRoles[index].group, kSystemRoles[index].role);
    }
    // Bits 24 to 30 play no part here, so clNone shows as white and clDefault as black.
    return FromBGR(c & 0xFFFFFF);
}

TColor ColorToRGB(TColor c) { return QColorToColor(ColorToQColor(c)); }

// Red 0x12, green 0x34 and blue 0x56 give 0x563412.
TColor QColorToColor(const QColor& c)
{
    return TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16;
}

std::string ColorToString(TColor c)
{
    for (const NamedColor& n : kNames)
        if (n.value == c) return n.name;
    // Nine characters and the terminator fit; 0x563412 becomes "$00563412".
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", c);
    return buf;
}

// Trims white space, tries the names, then parses an optional sign, an optional hex prefix and
// digits up to the end of the text. The result is written only on success, so a caller may pass an
// uninitialised variable but must not read it after false.
bool TryStringToColor(const std::string& text, TColor& out)
{
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string t = text.substr(b, e - b);
    if (t.empty()) return false;
    for (const NamedColor& n : kNames)
        if (strcasecmp(n.name, t.c_str()) == 0) {
            out = n.value;
            return true;
        }
    bool negative = false;
    size_t i = 0;
    if (t[i] == '-' || t[i] == '+') negative = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits behind it, such as "-" or "$", is no number.
    if (i >= t.size()) return false;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char ch = t[i];
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return false;
        v = v * base + d;
        // Checked after each digit, so v is at most 0xFFFFFFFF before the next step and cannot
        // overflow 64 bits.
        if (v > 0xFFFFFFFFull) return false;
    }
    // Decimal texts are signed 32-bit numbers, as stored options write them.
    if (base == 10 && (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return false;
    // Negative numbers wrap modulo 2^32: "-2147483633" becomes 0x8000000F, which is clBtnFace. The
    // same value written as "2147483663" is refused above, while "$8000000F" is accepted.
    out = negative ? TColor(0u - uint32_t(v)) : TColor(v);
    return true;
}

TColor StringToColor(const std::string& text)
{
    TColor c;
    if (!TryStringToColor(text, c)) throw EConvertError("'" + text + "' is not a valid colour value");
    return c;
}
