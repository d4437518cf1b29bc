/*
 * Stores the caption's look and draws it as one to three offset copies. Setters that change the
 * look store the value and ask for a repaint; those that affect the text's size first go through
 * AdjustBounds, which measures with MeasureText and resizes the control. Painting runs from
 * paintEvent through the virtual Paint to DrawTextA, and mouse events run through virtual handlers
 * to the callbacks, so derived controls can step in before either. Localised text arrives through
 * Localize, which hands it to SetCaption.
 */
#include "kelvo/controls/label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include "codec/containers.h"
#include "kelvo/controls/locale_text.h"

namespace {

bool gLabelPaintBusy = false; // shared by every label: nested paints draw nothing

// Indexed by TStyle's value in StyleName and FromString, so the order must match the enum.
const char* const kStyleNames[] = {"stNone",         "stLeftTop", "stLeftBottom", "stRightTop",
                                   "stRightBottom", "stLowered", "stRaised"};

struct Pass {
    int dx, dy; // in units of StyleSize
    enum { StyleColour, FontColour, Black, White } colour;
};

} // namespace

const char* StyleName(TStyle s)
{
    unsigned i = unsigned(s);
    return i < 7 ? kStyleNames[i] : kStyleNames[0];
}

TLabelExt::TLabelExt(QWidget* parent) : QWidget(parent) {}

TLabelExt::~TLabelExt() = default;

void TLabelExt::SetCaption(const QString& text)
{
    if (text == caption_) return;
    caption_ = text;
    AdjustBounds();
    Repaint();
}

void TLabelExt::SetColor(TColor c)
{
    if (c == color_) return;
    color_ = c;
    Repaint();
}

void TLabelExt::SetFontColor(TColor c)
{
    if (c == fontColor_) return;
    fontColor_ = c;
    Repaint();
}

void TLabelExt::SetFont(const QFont& f)
{
    setFont(f);
    AdjustBounds();
    Repaint();
}

void TLabelExt::SetTransparent(bool on)
{
    if (on == transparent_) return;
    transparent_ = on;
    Repaint();
}

void TLabelExt::SetAlignment(TAlignment a)
{
    if (a == alignment_) return;
    alignment_ = a;
    Repaint();
}

void TLabelExt::SetLayout(TTextLayout l)
{
    if (l == layout_) return;
    layout_ = l;
    Repaint();
}

void TLabelExt::SetWordWrap(bool on)
{
    if (on == wordWrap_) return;
    wordWrap_ = on;
    AdjustBounds();
    Repaint();
}

void TLabelExt::SetShowAccelChar(bool on)
{
    if (on == showAccelChar_) return;
    showAccelChar_ = on;
    AdjustBounds();
    Repaint();
}

void TLabelExt::SetAutoSize(bool on)
{
    if (on == autoSize_) return;
    autoSize_ = on;
    AdjustBounds();
}

void TLabelExt::Loaded() { Localize(true); }

void TLabelExt::SetStyle(TStyle s)
{
    if (s == style_) return;
    style_ = s;
    // Choosing a style makes the label transparent; going back to stNone leaves it so until
    // SetTransparent(false).
    if (s != TStyle::stNone) SetTransparent(true);
    Repaint();
}

void TLabelExt::SetStyleSize(int s)
{
    if (s == styleSize_) return;
    styleSize_ = s;
    Repaint();
}

void TLabelExt::SetStyleColor(TColor c)
{
    if (c == styleColor_) return;
    styleColor_ = c;
    Repaint();
}

void TLabelExt::ToString(QString& out, int indent) const
{
    const QString pad(qMax(0, indent), QLatin1Char(' '));
    const QString eol = QStringLiteral("\r\n");
    out = pad + "Style=" + StyleName(style_) + eol;
    out += pad + "StyleColor=" + QString::fromStdString(ColorToString(styleColor_)) + eol;
    out += pad + "StyleSize=" + QString::number(styleSize_) + eol;
}

// Applies style, colour and size in that order, whatever the order of the lines, so when the
// colour raises, the style may already have changed and the size has not.
void TLabelExt::FromString(const QString& text)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // The key is all the text before the first '=', compared without case, so an indented line
    // does not match. The first matching line wins, and later '=' signs belong to the value.
    auto value = [&](const char* key, bool* found) {
        for (const QString& line : lines) {
            qsizetype eq = line.indexOf('=');
            if (eq < 0) continue;
            if (line.left(eq).compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
                *found = true;
                return line.mid(eq + 1);
            }
        }
        *found = false;
        return QString();
    };
    bool found;
    const QString style = value("Style", &found);
    if (!found || style.isEmpty()) return;
    // An unknown style name matches nothing and leaves the style alone, while colour and size are
    // still read.
    for (int i = 0; i < 7; ++i)
        if (style.compare(QLatin1String(kStyleNames[i]), Qt::CaseInsensitive) == 0) SetStyle(TStyle(i));
    SetStyleColor(StringToColor(value("StyleColor", &found).toStdString()));
    bool ok = false;
    int size = value("StyleSize", &found).trimmed().toInt(&ok);
    SetStyleSize(ok ? size : 1);
}

void TLabelExt::SetLangLocale(const QStringList& list)
{
    if (&list == &langLocale_) return;
    langLocale_ = list;
    Localize(false);
}

// Looks up entry C for the caption and H for the hint; one that is absent leaves its text as it
// is.
void TLabelExt::Localize(bool repaint)
{
    if (langLocale_.isEmpty()) return;
    bool changed = false;
    QString text;
    if (kelvo_controls::LocaleText(langLocale_, "C", &text)) {
        // Through the setter: a new caption is sized and repainted whatever the argument says.
        SetCaption(text);
        changed = true;
    }
    if (kelvo_controls::LocaleText(langLocale_, "H", &text)) {
        setToolTip(text);
        changed = true;
    }
    if (repaint && changed) Repaint();
}

int TLabelExt::TextFlags() const
{
    int f = Qt::TextExpandTabs | Qt::AlignTop;
    switch (alignment_) {
    case TAlignment::taLeftJustify: f |= Qt::AlignLeft; break;
    case TAlignment::taCenter: f |= Qt::AlignHCenter; break;
    case TAlignment::taRightJustify: f |= Qt::AlignRight; break;
    }
    if (wordWrap_) f |= Qt::TextWordWrap;
    return f;
}

// Measures with QFontMetrics but returns only the size, placed at r's corner, because the measured
// box of centred or right-aligned text can start elsewhere in r.
QRect TLabelExt::MeasureText(const QRect& r, int flags) const
{
    QString text = caption_;
    // The added blank gives an empty caption, or a lone & taken as a mnemonic mark, the height of
    // a line.
    if (text.isEmpty() || (showAccelChar_ && text == QLatin1String("&"))) text += ' ';
    if (showAccelChar_) flags |= Qt::TextShowMnemonic;
    QRect m = QFontMetrics(font()).boundingRect(r, flags, text);
    return QRect(r.topLeft(), m.size());
}

void TLabelExt::DrawTextA(QPainter& p, QRect& r, int flags, TColor c)
{
    p.setFont(font());
    if (showAccelChar_) flags |= Qt::TextShowMnemonic;
    if (isEnabled()) {
        p.setPen(ColorToQColor(c));
        p.drawText(r, flags, caption_);
        return;
    }
    // The highlight copy goes one pixel down and right, then the shadow copy over it. c is not
    // used here, and the second translate gives r back unchanged.
    r.translate(1, 1);
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawText(r, flags, caption_);
    r.translate(-1, -1);
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawText(r, flags, caption_);
}

void TLabelExt::Paint(QPainter& p)
{
    TNotReent guard(gLabelPaintBusy);
    if (!guard.entered()) return;
    const QRect client = rect();
    if (!transparent_) p.fillRect(client, ColorToQColor(color_));
    QRect r = client;
    const int flags = TextFlags();
    // hc is the text's height, as r starts at 0. For a control height of 40 and hc 16, tlBottom
    // moves the text down 24 and tlCenter 12.
    if (layout_ != TTextLayout::tlTop) {
        int hc = MeasureText(r, flags).bottom() + 1;
        r.translate(0, layout_ == TTextLayout::tlBottom ? height() - hc : (height() - hc) / 2);
    }
    // One row per TStyle value, in drawing order, so the caption in its own colour comes last and
    // lies on top. Short rows are filled with zeros, which would read as a StyleColour pass, so
    // the count in passes must match the row.
    static const Pass kPasses[7][3] = {
        {{0, 0, Pass::FontColour}},
        {{0, 0, Pass::StyleColour}, {1, 1, Pass::FontColour}},
        {{0, 1, Pass::StyleColour}, {1, 0, Pass::FontColour}},
        {{1, 0, Pass::StyleColour}, {0, 1, Pass::FontColour}},
        {{1, 1, Pass::StyleColour}, {0, 0, Pass::FontColour}},
        {{0, 0, Pass::Black}, {2, 2, Pass::White}, {1, 1, Pass::FontColour}},
        {{0, 0, Pass::White}, {2, 2, Pass::Black}, {1, 1, Pass::FontColour}},
    };
    const int passes = style_ == TStyle::stNone ? 1 : style_ >= TStyle::stLowered ? 3 : 2;
    const int s = styleSize_;
    for (int i = 0; i < passes; ++i) {
        const Pass& pass = kPasses[unsigned(style_) < 7 ? unsigned(style_) : 0][i];
        TColor c = pass.colour == Pass::StyleColour ? styleColor_
                   : pass.colour == Pass::FontColour ? fontColor_
                   : pass.colour == Pass::Black      ? clBlack
                                                     : clWhite;
        QRect moved = r.translated(pass.dx * s, pass.dy * s);
        DrawTextA(p, moved, flags, c);
    }
}

void TLabelExt::AdjustBounds()
{
    if (!autoSize_) return;
    const int flags = TextFlags();
    // Without wrapping, the bound is about a million pixels each way, so it does not limit
    // ordinary text. With wrapping, the present width, at least 1, sets where lines break.
    QRect bound = wordWrap_ ? QRect(0, 0, qMax(1, width()), 1 << 20) : QRect(0, 0, 1 << 20, 1 << 20);
    QRect m = MeasureText(bound, flags);
    resize(m.width(), m.height());
}

void TLabelExt::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // An empty std::function throws when called, so the callback is tested first.
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TLabelExt::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TLabelExt::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TLabelExt::Click()
{
    if (OnClick) OnClick(this);
}

void TLabelExt::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p);
}

void TLabelExt::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) leftPressed_ = true;
    QPoint pos = e->position().toPoint();
    MouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TLabelExt::mouseReleaseEvent(QMouseEvent* e)
{
    QPoint pos = e->position().toPoint();
    // A click is a left press and release over the control.
    if (e->button() == Qt::LeftButton) {
        // leftPressed_ is cleared even when the release is outside, so a press dragged off the
        // label cannot count towards a later release. Click runs before MouseUp.
        bool clicked = leftPressed_ && rect().contains(pos);
        leftPressed_ = false;
        if (clicked) Click();
    }
    MouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TLabelExt::mouseMoveEvent(QMouseEvent* e)
{
    QPoint pos = e->position().toPoint();
    MouseMove(e->modifiers(), pos.x(), pos.y());
}

void TLabelExt::enterEvent(QEnterEvent*) { CMMouseEnter(); }

void TLabelExt::leaveEvent(QEvent*) { CMMouseLeave(); }

void TLabelExt::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) Repaint();
    // Covers fonts that reach the label without SetFont, such as one inherited from its parent.
    if (e->type() == QEvent::FontChange) AdjustBounds();
    QWidget::changeEvent(e);
}
