// The styled label: pass offsets of each style, the embossed disabled text, vertical layout,
// the settings text and localisation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include "kelvo/controls/label.h"
#include "kelvo/support/lang.h"
#include "paint_util.h"

using test_util::BoundsOf;
using test_util::PlainFont;
using test_util::Render;
using test_util::Rgb;

namespace {

// A label of one narrow glyph, big enough that passes s = 10 pixels apart never overlap.
void Prepare(TLabelExt& l, TStyle style, int s)
{
    // Auto-size goes off first; otherwise the font and caption would set the size instead of the
    // 60x60 below.
    l.SetAutoSize(false);
    l.SetFont(PlainFont());
    l.SetCaption("I");
    l.resize(60, 60);
    l.SetFontColor(0xFF0000);  // blue
    // The font and style colours differ so that BoundsOf can tell the passes apart by colour
    // alone.
    l.SetStyleColor(0x0000FF); // red
    l.SetStyle(style);
    l.SetStyleSize(s);
}

// Counts the paints that reach the label.
class PaintCounter : public TLabelExt {
public:
    using TLabelExt::TLabelExt;
    int paints = 0;

protected:
    void Paint(QPainter& p) override
    {
        ++paints;
        TLabelExt::Paint(p);
    }
};

} // namespace

// Each style is a list of passes, all at offsets of zero or more to the right and down. With
// StyleSize 10, stRaised puts white at the plain place, black 20 pixels further on both axes and
// the font colour in the middle at 10.
TEST(LabelExt, StylePassOffsets)
{
    const QColor font = Rgb(0xFF0000), shadow = Rgb(0x0000FF), black(0, 0, 0), white(255, 255, 255);
    struct Pass {
        QColor colour;
        int dx, dy; // in units of StyleSize
    };
    struct Case {
        TStyle style;
        std::vector<Pass> passes;
    } cases[] = {
        {TStyle::stNone, {{font, 0, 0}}},
        {TStyle::stLeftTop, {{shadow, 0, 0}, {font, 1, 1}}},
        {TStyle::stLeftBottom, {{shadow, 0, 1}, {font, 1, 0}}},
        {TStyle::stRightTop, {{shadow, 1, 0}, {font, 0, 1}}},
        {TStyle::stRightBottom, {{shadow, 1, 1}, {font, 0, 0}}},
        {TStyle::stLowered, {{black, 0, 0}, {white, 2, 2}, {font, 1, 1}}},
        {TStyle::stRaised, {{white, 0, 0}, {black, 2, 2}, {font, 1, 1}}},
    };
    const int s = 10;
    QRect plain; // where the caption lands without offset
    {
        // This label gives the reference place. It is made transparent by hand because stNone does
        // not do so.
        TLabelExt l;
        Prepare(l, TStyle::stNone, s);
        l.SetTransparent(true);
        plain = BoundsOf(Render(l), font);
        // A null rectangle means that no text was drawn, and comparing offsets with it would prove
        // nothing.
        ASSERT_FALSE(plain.isNull());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleName(c.style));
        TLabelExt l;
        Prepare(l, c.style, s);
        // Prepare does not touch transparency, so this checks a side effect of SetStyle: a style
        // other than stNone makes the label transparent.
        EXPECT_EQ(l.Transparent(), c.style != TStyle::stNone);
        QImage img = Render(l);
        for (const Pass& p : c.passes)
            EXPECT_EQ(BoundsOf(img, p.colour), plain.translated(p.dx * s, p.dy * s))
                << "pass colour " << p.colour.name().toStdString();
    }
}

TEST(LabelExt, SizeZeroAndDisabledEmboss)
{
    const QColor font = Rgb(0xFF0000);
    // The plain label again serves as the reference for both halves of the test.
    TLabelExt none;
    Prepare(none, TStyle::stNone, 10);
    none.SetTransparent(true);
    const QRect plain = BoundsOf(Render(none), font);

    // StyleSize 0: every pass at one place, the font colour drawn last.
    TLabelExt zero;
    Prepare(zero, TStyle::stRaised, 0);
    QImage img = Render(zero);
    EXPECT_EQ(BoundsOf(img, font), plain);
    // Without antialiasing all passes cover exactly the same pixels, so the last one leaves no
    // black behind.
    EXPECT_TRUE(BoundsOf(img, QColor(0, 0, 0)).isNull());

    // Disabled: each of the three passes of stRaised is drawn embossed, highlight one pixel
    // down and right, shadow on top; no pass colour is used.
    TLabelExt dis;
    Prepare(dis, TStyle::stRaised, 10);
    dis.SetEnabled(false);
    img = Render(dis);
    EXPECT_TRUE(BoundsOf(img, font).isNull());
    // The passes lie 0, 10 and 20 pixels from the plain place, so the union of their shadows
    // starts at the plain corner and ends 20 pixels further. Only the lower right corner of the
    // highlight is compared, since the shadow is drawn over it.
    const QRect shadow = BoundsOf(img, Rgb(clBtnShadow)), light = BoundsOf(img, Rgb(clBtnHighlight));
    EXPECT_EQ(shadow.topLeft(), plain.topLeft());
    EXPECT_EQ(shadow.bottomRight(), plain.bottomRight() + QPoint(20, 20));
    EXPECT_EQ(light.bottomRight(), shadow.bottomRight() + QPoint(1, 1));
}

TEST(LabelExt, VerticalLayout)
{
    const QColor font = Rgb(0xFF0000);
    const QFont lines13 = PlainFont(11);
    // The expected shifts rest on this line height: (20 - 13) / 2 = 3, (41 - 13) / 2 = 14 and 30 -
    // 13 = 17. Another font would make them meaningless, so the test stops here.
    ASSERT_EQ(QFontMetrics(lines13).height(), 13) << "DejaVu Sans 11 px has 13 px lines";
    // A 13 px line: centred it moves down by half the spare rows (rounded down), at the bottom
    // by all of them.
    struct { TTextLayout layout; int height, down; } cases[] = {
        {TTextLayout::tlCenter, 20, 3}, {TTextLayout::tlCenter, 41, 14}, {TTextLayout::tlBottom, 30, 17},
        {TTextLayout::tlTop, 30, 0},
    };
    for (const auto& c : cases) {
        // Two labels that differ in the layout alone: their difference gives the shift without
        // knowing where the glyph sits inside its line.
        TLabelExt top, moved;
        for (TLabelExt* l : {&top, &moved}) {
            Prepare(*l, TStyle::stNone, 1);
            // Font and size come after Prepare, which sets a 12-pixel font and 60x60.
            l->SetFont(lines13);
            l->resize(40, c.height);
        }
        moved.SetLayout(c.layout);
        const QRect a = BoundsOf(Render(top), font), b = BoundsOf(Render(moved), font);
        ASSERT_FALSE(a.isNull());
        EXPECT_EQ(b.top() - a.top(), c.down) << "height " << c.height;
        EXPECT_EQ(b.left(), a.left());
    }
}

TEST(LabelExt, StyleText)
{
    TLabelExt def;
    QString out = "old";
    // The text replaces the old content of the string and is not appended to it; 2 is the number
    // of spaces before each line.
    def.ToString(out, 2);
    EXPECT_EQ(out, "  Style=stNone\r\n  StyleColor=clBlack\r\n  StyleSize=1\r\n");

    // The Style line is the gate: if it is missing or empty, the other lines are ignored.
    // Otherwise style, colour and size are applied in that order, whatever their order in the
    // text. An unknown style name keeps the old style but lets the rest through.
    struct Case {
        const char* name;
        const char* text;
        TStyle style;
        TColor colour;
        int size;
        bool throws;
    } cases[] = {
        {"full text", "Style=stLowered\r\nStyleColor=clRed\r\nStyleSize=3\r\n", TStyle::stLowered, clRed, 3, false},
        {"any order, any case", "stylesize=4\nSTYLECOLOR=$00010203\nstyle=stRaised", TStyle::stRaised, 0x010203, 4, false},
        {"no Style line changes nothing", "StyleColor=clRed\r\nStyleSize=9\r\n", TStyle::stLeftTop, clGreen, 2, false},
        {"empty Style changes nothing", "Style=\r\nStyleSize=9\r\n", TStyle::stLeftTop, clGreen, 2, false},
        {"indented text is not read", "  Style=stRaised\r\n", TStyle::stLeftTop, clGreen, 2, false},
        {"unknown style, rest applied", "Style=stFancy\r\nStyleColor=clBlue\r\nStyleSize=5", TStyle::stLeftTop, clBlue, 5, false},
        {"bad size reads as 1", "Style=stRightTop\r\nStyleColor=clRed\r\nStyleSize=big", TStyle::stRightTop, clRed, 1, false},
        {"bad colour stops reading", "Style=stRightTop\r\nStyleColor=purple-ish\r\nStyleSize=7", TStyle::stRightTop, clGreen, 2, true},
        {"missing colour stops reading", "Style=stRightTop\r\nStyleSize=7", TStyle::stRightTop, clGreen, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLabelExt l;
        // Starting values that differ from the defaults make "nothing changed" distinguishable
        // from "reset to default".
        l.SetStyle(TStyle::stLeftTop);
        l.SetStyleColor(clGreen);
        l.SetStyleSize(2);
        if (c.throws)
            EXPECT_THROW(l.FromString(c.text), EConvertError);
        else
            l.FromString(c.text);
        // These checks also run after an exception. There is no rollback: with a bad colour the
        // new style stays, while colour and size keep their old values.
        EXPECT_EQ(l.Style(), c.style);
        EXPECT_EQ(l.StyleColor(), c.colour);
        EXPECT_EQ(l.StyleSize(), c.size);
    }

    // What ToString writes with indent 0 reads back.
    TLabelExt a, b;
    a.SetStyle(TStyle::stRightBottom);
    a.SetStyleColor(0x00ABCDEF);
    a.SetStyleSize(6);
    // The indent must be 0 for reading back, since an indented Style line is not recognised.
    a.ToString(out, 0);
    b.FromString(out);
    EXPECT_EQ(b.Style(), TStyle::stRightBottom);
    EXPECT_EQ(b.StyleColor(), 0x00ABCDEFu);
    EXPECT_EQ(b.StyleSize(), 6);
}

TEST(LabelExt, Localisation)
{
    ASSERT_TRUE(LoadLangLocale(9)) << "English language file beside the tests";
    const QString c5031 = LoadDynQStr(5031, InstOfLangRes), h5070 = LoadDynQStr(5070, InstOfLangRes);
    // An empty text here could not be told from the cases where the id or the library is missing.
    ASSERT_FALSE(c5031.isEmpty());
    // A numeric id is applied even when no text is found, which empties the caption. An entry
    // whose id is not a number is skipped and the designed text stays.
    struct Case {
        const char* name;
        QStringList entries;
        bool library;
        QString caption, hint;
    } cases[] = {
        {"caption and hint", {"C=5031", "H=5070"}, true, c5031, h5070},
        {"key in any case", {"c=5031"}, true, c5031, "designed hint"},
        {"no library: empty caption", {"C=5031"}, false, "", "designed hint"},
        {"id missing from the library", {"C=4999"}, true, "", "designed hint"},
        {"non-numeric id keeps the text", {"C=abc", "H="}, true, "designed", "designed hint"},
        {"empty list keeps the text", {}, true, "designed", "designed hint"},
    };
    // The library handle is global and one case sets it to null, so it is kept here and put back
    // after the loop for the form below and for later tests.
    HLangRes loaded = InstOfLangRes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstOfLangRes = c.library ? loaded : nullptr;
        TLabelExt l;
        l.SetCaption("designed");
        l.SetHint("designed hint");
        l.SetLangLocale(c.entries);
        EXPECT_EQ(l.Caption(), c.caption);
        EXPECT_EQ(l.Hint(), c.hint);
    }
    InstOfLangRes = loaded;

    // LangLocalize reaches the labels of a form.
    QWidget form;
    auto* l = new TLabelExt(&form);
    l->SetLangLocale({"C=5031"});
    // SetLangLocale has already applied the entry, so the caption is overwritten here.
    // LangLocalize must then restore it from the list the label has stored.
    l->SetCaption("changed");
    LangLocalize(&form);
    EXPECT_EQ(l->Caption(), c5031);
}

// The two ways of localising differ: a new list repaints only if it sets a caption, while
// LangLocalize on the form repaints for a hint alone as well.
TEST(LabelExt, LocalisedCaptionRepaints)
{
    ASSERT_TRUE(LoadLangLocale(9)) << "English language file beside the tests";
    const QString c5031 = LoadDynQStr(5031, InstOfLangRes);
    ASSERT_FALSE(c5031.isEmpty());
    struct Case {
        const char* name;
        QStringList entries;
        bool wholeForm; // LangLocalize on the form instead of a new list
        bool painted;
    } cases[] = {
        {"new list, new caption", {"C=5031"}, false, true},
        {"new list, caption and hint", {"C=5031", "H=5070"}, false, true},
        {"new list, hint only: stored without a repaint", {"H=5070"}, false, false},
        {"whole form, hint only", {"H=5070"}, true, true},
        {"new list, nothing to apply", {"C=abc"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(300, 100);
        auto* l = new PaintCounter(&form);
        // With a fixed size, a new caption cannot cause a repaint merely by resizing the label.
        l->SetAutoSize(false);
        l->resize(250, 40);
        l->SetCaption("designed");
        form.show();
        QApplication::processEvents();
        ASSERT_GT(l->paints, 0) << "the shown label paints";
        // For a whole-form case the list is stored beforehand and its events are handled, so that
        // the counter reset below leaves only the effect of LangLocalize to be counted.
        if (c.wholeForm) {
            l->SetLangLocale(c.entries);
            QApplication::processEvents();
        }
        l->paints = 0;
        if (c.wholeForm)
            LangLocalize(&form);
        else
            l->SetLangLocale(c.entries);
        // Qt delivers an update() request through the event loop, so the counter may be read only
        // after this.
        QApplication::processEvents();
        // Only whether the label painted matters, as Qt may merge several requests into one paint.
        EXPECT_EQ(l->paints > 0, c.painted);
    }
}

TEST(LabelExt, AcceleratorAndEmptyCaption)
{
    // Each caption measures as the plain text measuredAs shown without accelerators.
    struct { const char* caption; bool accel; const char* measuredAs; } cases[] = {
        {"A&B", true, "AB"},   // "&" marks B and takes no room
        {"A&B", false, "A&B"}, // shown as it stands
        {"", true, " "},       // an empty caption still measures one line
        {"&", true, " "},      // so does a lone "&"
    };
    // The room is far larger than the texts, so wrapping or clipping cannot affect the measured
    // size.
    const QRect room(0, 0, 500, 500);
    for (const auto& c : cases) {
        TLabelExt l, ref;
        for (TLabelExt* x : {&l, &ref}) x->SetFont(PlainFont());
        l.SetShowAccelChar(c.accel);
        l.SetCaption(c.caption);
        // The reference takes "&" literally, which is why "A&B" without accelerators must come out
        // wider than "AB".
        ref.SetShowAccelChar(false);
        ref.SetCaption(c.measuredAs);
        const QRect m = l.MeasureText(room, Qt::AlignLeft);
        EXPECT_EQ(m.size(), ref.MeasureText(room, Qt::AlignLeft).size()) << c.caption;
        // The height must be one full line, even for the captions that show no glyph.
        EXPECT_EQ(m.height(), QFontMetrics(l.font()).height()) << c.caption;
        EXPECT_EQ(l.size(), m.size()) << "AutoSize follows the caption";
    }
}
