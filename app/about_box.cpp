/*
 * Builds a fixed-size, frameless modal dialog in code and answers its clicks and drags. The
 * constructor places labels and buttons on paneAbout, calls Loaded() on each of them, and then
 * fills the main text from a format in the language file. A click on a link compares the sender
 * with the three link labels and opens the matching target field as it stands at that moment.
 * Mouse events of the face and its two plain labels pass through eventFilter into one drag state,
 * dragging_ and grab_, which closing the box also ends.
 */
#include "app/about_box.h"

#include <cstdio>

#include <QDesktopServices>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

#include "kelvo/kelvo.h"
#include "ombrelt_version.h"
#include "resources/program_resources.h"

namespace {

// Red is in the lowest byte: 102 is red 102 alone, while 6711039 is 0x6666FF, red 255 with green
// and blue 102.
constexpr TColor kFace = 102;     // dark red face of the dialogs
constexpr TColor kInk = 6711039;  // dialog text and borders
constexpr TColor kLink = 16760445;

QFont Arial(int px, bool bold = false)
{
    QFont f("Arial");
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

} // namespace

TAboutDial::TAboutDial(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("AboutDial");
    setFixedSize(kWidth, kHeight);
    setModal(true);

    paneAbout = new TBackGround(this);
    paneAbout->setObjectName("paneAbout");
    paneAbout->setGeometry(0, 0, kWidth, kHeight);
    paneAbout->SetColorDirect(TDir::Solid);
    paneAbout->SetColor(kFace);
    paneAbout->SetBevelInner(TBevelCut::bvLowered);
    paneAbout->SetBevelOuter(TBevelCut::bvLowered);
    paneAbout->SetBorderColor(kInk);
    paneAbout->SetPictureWallPaper(true);
    paneAbout->SetPictureBitmap(ProgramBitmap("BMP_DIALOGPAPER"));

    btnAbout = new TWebBtn(paneAbout);
    btnAbout->setObjectName("btnAbout");
    btnAbout->setGeometry(0, 0, kWidth, 14);
    btnAbout->SetColor(kFace);
    btnAbout->SetPictureNormal(TBitmap(ProgramBitmap("BMP_ABOUTBAR")));
    btnAbout->SetPictureActive(TBitmap(ProgramBitmap("BMP_ABOUTBAR_A")));
    btnAbout->SetPicturePress(TBitmap(ProgramBitmap("BMP_ABOUTBAR_A")));
    btnAbout->SetLangLocale({"H=5094"});
    btnAbout->OnClick = [this](QObject* s) { ClickOK(s); };

    Logo = new TLabelExt(paneAbout);
    Logo->setObjectName("Logo");
    Logo->SetAutoSize(false);
    Logo->setGeometry(0, 16, kWidth, 28);
    Logo->SetFont(Arial(22, true));
    Logo->SetFontColor(kLink);
    Logo->SetStyle(TStyle::stRightBottom);
    Logo->SetStyleColor(clBlack);
    Logo->SetTransparent(true);
    Logo->SetAlignment(TAlignment::taCenter);
    Logo->SetCaption("Ombrelt");

    Text = new TLabelExt(paneAbout);
    Text->setObjectName("Text");
    Text->SetAutoSize(false);
    Text->setGeometry((kWidth - 148) / 2, 44, 148, 160);
    Text->SetFont(Arial(11));
    Text->SetFontColor(kInk);
    Text->SetTransparent(true);
    Text->SetWordWrap(true);
    Text->SetAlignment(TAlignment::taCenter);
    Text->SetCaption(QString("Ombrelt %1").arg(OMBRELT_VERSION));

    lblDesign = NewLink("lblDesign", 5083, 134);
    lblAuthor = NewLink("lblAuthor", 5078, 150);
    lblCoAuthor = NewLink("lblCoAuthor", 5096, 166);
    // Writes the hints, so it has to follow the three NewLink calls that create the labels.
    SetTargets(HomePage, AuthorMail, CoAuthorMail);
    // Text reaches from y 44 to 204 and covers the link rows at 134 to 180; the links must be
    // stacked above it to get their clicks.
    for (TLabelExt* l : {lblDesign, lblAuthor, lblCoAuthor}) l->raise();

    btnOK = new TWebBtn(paneAbout);
    btnOK->setObjectName("btnOK");
    btnOK->SetColor(kFace);
    btnOK->SetFont(Arial(11, true));
    btnOK->SetFontColor(kInk);
    btnOK->SetPictureBackGr(TBitmap(ProgramBitmap("BMP_BUTTON_NORMAL")));
    btnOK->SetPictureActive(TBitmap(ProgramBitmap("BMP_BUTTON_ACTIVE")));
    btnOK->SetPicturePress(TBitmap(ProgramBitmap("BMP_BUTTON_PRESSED")));
    btnOK->SetCaption("OK");
    btnOK->setGeometry((kWidth - 72) / 2, 0, 72, 20);
    // The final place is worked out after this call, from the size the button then has; at 72 by
    // 20 that is left 64 and top 208 - 3 - 20 = 185.
    btnOK->Bounds();
    // Its bottom edge 3 pixels above the form's.
    btnOK->move((kWidth - btnOK->width()) / 2, kHeight - 3 - btnOK->height());
    btnOK->OnClick = [this](QObject* s) { ClickOK(s); };

    // TWebBtn is a TLabelExt too, so this one loop reaches the buttons as well as the labels.
    for (TLabelExt* l : findChildren<TLabelExt*>()) {
        l->Loaded();
        if (qobject_cast<TWebBtn*>(l)) l->setCursor(Screen().CursorOf(crHandPoint));
    }
    // The design caption goes in as the fallback, so without the format in the language file the
    // label keeps its caption.
    Text->SetCaption(AboutText(Text->Caption()));

    // Centred over the main window.
    if (owner) {
        // The owner may be a widget inside the window, hence window(). For a window 800 wide at x
        // 100 the box lands at 100 + (800 - 200) / 2 = 400.
        const QRect o = owner->window()->geometry();
        move(o.left() + (o.width() - kWidth) / 2, o.top() + (o.height() - kHeight) / 2);
    }
    paneAbout->installEventFilter(this);
    Text->installEventFilter(this);
    Logo->installEventFilter(this);
}

TLabelExt* TAboutDial::NewLink(const char* name, int id, int y)
{
    auto* l = new TLabelExt(paneAbout);
    l->setObjectName(name);
    QFont f = Arial(11);
    f.setUnderline(true);
    l->SetFont(f);
    l->SetFontColor(kLink);
    l->SetTransparent(true);
    l->SetAutoSize(false);
    l->setGeometry(10, y, kWidth - 20, 14);
    l->SetAlignment(TAlignment::taCenter);
    l->SetLangLocale({QString("C=%1").arg(id)});
    l->setCursor(Screen().CursorOf(crHandPoint));
    l->OnClick = [this](QObject* s) { CallHomePage(s); };
    return l;
}

void TAboutDial::SetTargets(const QString& page, const QString& author, const QString& coAuthor)
{
    HomePage = page;
    AuthorMail = author;
    CoAuthorMail = coAuthor;
    lblDesign->SetHint(HomePage);
    // remove() changes the string it is called on, so it works on a copy and the target itself
    // keeps its prefix for the URL handler.
    lblAuthor->SetHint(QString(AuthorMail).remove(QRegularExpression("^mailto:")));
    lblCoAuthor->SetHint(QString(CoAuthorMail).remove(QRegularExpression("^mailto:")));
}

QString TAboutDial::AboutText(const QString& designCaption)
{
    bool found = false;
    const std::string format = LoadRawText("ABOUTDIAL", InstOfLangRes, &found);
    // Decided by the flag and not by the length: a format that is found but empty gives an empty
    // text, not the fallback.
    if (!found) return designCaption;
    // The language file is refused at loading unless this format takes exactly these
    // arguments, so it is safe to hand it to printf.
    char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    // At most 511 bytes and the terminator fit; longer output is cut there.
    std::snprintf(text, sizeof text, format.c_str(), OMBRELT_VERSION_MAJOR, OMBRELT_VERSION_MINOR,
                  OMBRELT_VERSION_PATCH, kBuildDate);
#pragma GCC diagnostic pop
    return QString::fromUtf8(text);
}

void TAboutDial::ClickOK(QObject*)
{
    // Ends a drag still under way; the drag cursor is set through Screen(), not on this dialog, so
    // closing alone would not reset it.
    FormMouseUp();
    done(QDialog::Accepted);
}

QString TAboutDial::CallHomePage(QObject* sender)
{
    QString target;
    if (sender == lblDesign) target = HomePage;
    else if (sender == lblAuthor) target = AuthorMail;
    else if (sender == lblCoAuthor) target = CoAuthorMail;
    // Reached with an empty target for a null or foreign sender, and also when SetTargets was
    // given an empty string for the clicked link.
    if (target.isEmpty()) return target;
    if (OpenUrl) OpenUrl(target);
    else QDesktopServices::openUrl(QUrl(target)); // a failure is not reported
    return target;
}

bool TAboutDial::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    const auto type = event->type();
    if (w && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        // The position is relative to the watched widget. The three widgets have different
        // origins, but a drag uses only differences within one of them.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (type == QEvent::MouseButtonPress) FormMouseDown(at);
        else if (type == QEvent::MouseMove) FormMouseMove(at);
        else FormMouseUp();
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutDial::FormMouseDown(QPoint at)
{
    // A second button pressed during a drag must not replace the grab point, or the dialog would
    // jump.
    if (dragging_) return;
    dragging_ = true;
    grab_ = at;
    Screen().SetCursor(crDrag);
}

void TAboutDial::FormMouseMove(QPoint at)
{
    if (!dragging_) return;
    // The widget travels with the dialog, so the pointer returns to grab_ after each step: with
    // the dialog at x 300, grabbed at 50 and the pointer now at 57, it moves to 307.
    move(at.x() + x() - grab_.x(), at.y() + y() - grab_.y());
}

void TAboutDial::FormMouseUp()
{
    if (!dragging_) return;
    dragging_ = false;
    Screen().SetCursor(crDefault);
}
