#pragma once
// TLabelExt: the program's text label. The caption can be drawn in one of seven styles
// (shadows, engraved, embossed); caption and hint follow the language through LangLocale
// entries ("C=5083", "H=5070"). It is the base of the skinned button, check box and radio group.

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "kelvo/controls/colors.h"
#include "kelvo/support/lang.h"

enum class TStyle : uint8_t {
    stNone,        // plain text
    stLeftTop,     // shadow up and to the left
    stLeftBottom,  // shadow down and to the left
    stRightTop,    // shadow up and to the right
    stRightBottom, // shadow down and to the right
    stLowered,     // engraved: black above-left, white below-right
    stRaised,      // embossed: white above-left, black below-right
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button,
                                       Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;

class TLabelExt : public QWidget, public TLangLocalizable {
    Q_OBJECT
public:
    explicit TLabelExt(QWidget* parent = nullptr);
    ~TLabelExt() override;

    // --- the label ---
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& text);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& text) { setToolTip(text); }
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TColor FontColor() const { return fontColor_; }
    void SetFontColor(TColor c);
    void SetFont(const QFont& f);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);
    // On: "&" underlines the next character. Off: "&" is shown as it stands.
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool on);
    // On: the control sizes itself to its content (see AdjustBounds).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool on) { setEnabled(on); }
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    // Called by the form once it has set the control up (the end of loading its design):
    // localises the caption and hint.
    virtual void Loaded();

    // --- text styles ---
    TStyle Style() const { return style_; }
    void SetStyle(TStyle s);
    int StyleSize() const { return styleSize_; }
    void SetStyleSize(int s);
    TColor StyleColor() const { return styleColor_; }
    void SetStyleColor(TColor c);

    // Three lines "Style=...", "StyleColor=...", "StyleSize=..." each indented by indent
    // blanks and ended by CR LF.
    void ToString(QString& out, int indent) const;
    // Reads them back (keys in any order, at the start of their line). No "Style": nothing
    // changes. A bad or missing StyleColor raises EConvertError and nothing further is read.
    void FromString(const QString& text);

    // --- localisation ---
    const QStringList& LangLocale() const { return langLocale_; }
    void SetLangLocale(const QStringList& list);
    void Localize(bool repaint) override;

    // Draws the caption once into r (Qt text flags; restored on return) in colour c.
    // A disabled control draws it embossed instead, in the system highlight and shadow.
    void DrawTextA(QPainter& p, QRect& r, int flags, TColor c);
    // Where the caption would go for r and flags; an empty caption measures one line.
    QRect MeasureText(const QRect& r, int flags) const;

    // Events.
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

protected:
    // Draws the control; the label's own is guarded against nested paints of any label.
    virtual void Paint(QPainter& p);
    // The platform-style handlers; the default ones fire the events above.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void Click();
    virtual void CMMouseEnter() {}
    virtual void CMMouseLeave() {}
    // Sizes the control to its caption when AutoSize is on.
    virtual void AdjustBounds();
    void Repaint() { update(); }
    // Qt flags for the caption: tabs expanded, alignment, word wrap.
    int TextFlags() const;

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QString caption_;
    TColor color_ = clBtnFace;
    TColor fontColor_ = clWindowText;
    bool transparent_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool wordWrap_ = false, showAccelChar_ = true, autoSize_ = true;
    TStyle style_ = TStyle::stNone;
    int styleSize_ = 1;
    TColor styleColor_ = clBlack;
    QStringList langLocale_;
    bool leftPressed_ = false;
};

// The name of a style ("stNone" ... "stRaised").
const char* StyleName(TStyle s);
