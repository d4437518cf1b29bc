#pragma once
// Colour values as the stored options and form data carry them: 0x00BBGGRR, red in the
// lowest byte. With the high bit set the low byte names a system colour, resolved from the
// application's palette only when drawing, so a theme change is followed.

#include <cstdint>
#include <stdexcept>
#include <string>

#include <QColor>

using TColor = uint32_t;

// Plain colours.
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                 clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// System colour references (high bit + index).
constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
                 clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
                 clMenu = clSystemColor | 4, clWindow = clSystemColor | 5,
                 clWindowFrame = clSystemColor | 6, clMenuText = clSystemColor | 7,
                 clWindowText = clSystemColor | 8, clCaptionText = clSystemColor | 9,
                 clActiveBorder = clSystemColor | 10, clInactiveBorder = clSystemColor | 11,
                 clAppWorkSpace = clSystemColor | 12, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                 clBtnShadow = clSystemColor | 16, clGrayText = clSystemColor | 17,
                 clBtnText = clSystemColor | 18, clInactiveCaptionText = clSystemColor | 19,
                 clBtnHighlight = clSystemColor | 20, cl3DDkShadow = clSystemColor | 21,
                 cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
                 clInfoBk = clSystemColor | 24;

// Raised when a colour text names no colour.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The RGB a colour value shows now (system references looked up in the application palette).
QColor ColorToQColor(TColor c);
// The same as a plain 0x00BBGGRR value.
TColor ColorToRGB(TColor c);
// A colour value from a Qt colour (alpha dropped).
TColor QColorToColor(const QColor& c);

// "clBtnFace", "clWhite"... for named values, otherwise "$" and eight hex digits.
std::string ColorToString(TColor c);
// Accepts a colour name (any case), "$hex", "0xhex" or a decimal number; false when it is none.
bool TryStringToColor(const std::string& text, TColor& out);
// As TryStringToColor, but raises EConvertError for a text that names no colour.
TColor StringToColor(const std::string& text);
