/*
 * Builds the options dialog in code; the state of its controls is the state of the options. The
 * constructor creates everything on BackGround1, then attaches handlers and cursors, and ends by
 * calling Loaded() on the labels. ShowModal centres the dialog, brings the margin edits in line
 * with cbxCut and runs it until CloseForm or the user ends it. A new background colour goes at
 * once to the swatch and to the owner's views, while FOptionsClicked and FColorChanged record that
 * something was touched. Mouse events reach the colour swatch or the drag state through
 * eventFilter.
 */
#include "app/ext_options.h"

#include <functional>

#include <QColorDialog>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "app/face_tile.h"
#include "codec/containers.h"
#include "kelvo/kelvo.h"
#include "resources/program_resources.h"

// The first dialog constructed, which enters itself here and takes itself out again in its
// destructor; the pointer owns nothing.
TExtOptions* ExtOptions = nullptr;

namespace {

// A TColor has red in its lowest byte: kInk is 0x6666FF, the same colour as the #FF6666 in the
// style sheet of MarginEdit, and kHeading is 0xFFBE7D, red 125, green 190, blue 255.
constexpr TColor kFace = 102;      // dark red face
constexpr TColor kInk = 6711039;   // dialog text and borders
constexpr TColor kHeading = 16760445;
constexpr int kBarHeight = 14;

// One of the program's pictures, or a drawing of our own while the program has none by that name.
QImage Picture(const char* name, const std::function<QImage()>& fallback)
{
    const QImage image = ProgramBitmap(name);
    // The fallback is a function and not an image, so it is drawn only when it is needed.
    return image.isNull() ? fallback() : image;
}

QFont DialogFont(bool bold = false)
{
    QFont f("Arial");
    // A size in pixels keeps the text in step with the fixed pixel layout, whatever the screen's
    // resolution.
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

// The bar at the top edge: a shaded strip with grip dots and a small cross at the right end.
QImage TopBar(int w, int h, bool lit)
{
    QImage img(w, h, QImage::Format_RGB32);
    // darker(100) leaves a colour as it is and larger factors darken it, so the lit bar is the
    // brighter of the two.
    const QColor top = ColorToQColor(kInk).darker(lit ? 120 : 170);
    const QColor bottom = ColorToQColor(kFace).darker(lit ? 100 : 130);
    for (int y = 0; y < h; ++y) {
        // Runs from 0 in the top row to 1 in the bottom row, with h 14 as y / 13. A bar one pixel
        // high would divide by zero, hence the test.
        const double t = h > 1 ? double(y) / (h - 1) : 0;
        const QColor c = QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                          top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                          top.blueF() + (bottom.blueF() - top.blueF()) * t);
        for (int x = 0; x < w; ++x) img.setPixelColor(x, y, c);
    }
    QPainter p(&img);
    const QColor ink = lit ? QColor(Qt::white) : ColorToQColor(kInk);
    // The dots stop 20 pixels before the right end; the cross is centred 10 pixels from it and
    // reaches 3 to each side.
    for (int x = 6; x < w - 20; x += 4) p.fillRect(x, h / 2 - 1, 1, 2, ink.darker(130));
    const int cx = w - 10, cy = h / 2;
    p.setPen(QPen(ink, 1.5));
    p.setRenderHint(QPainter::Antialiasing);
    p.drawLine(QPointF(cx - 3, cy - 3), QPointF(cx + 3, cy + 3));
    p.drawLine(QPointF(cx - 3, cy + 3), QPointF(cx + 3, cy - 3));
    return img;
}

// A closing button's face: a framed box with a tick or a cross.
QImage ButtonFace(int w, int h, bool tick, bool lit)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(ColorToQColor(kFace).darker(lit ? 100 : 140));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = lit ? QColor(Qt::white) : ColorToQColor(kInk);
    p.setPen(ink);
    // The half pixel puts the thin pen on pixel centres; on whole coordinates antialiasing would
    // smear the frame over two rows.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    p.setPen(QPen(ink, 2));
    const double cx = w / 2.0, cy = h / 2.0;
    if (tick) {
        // In a box of 24 by 18 the centre is 12, 9 and the tick runs from 7, 9 down to 10.5, 13
        // and up to 17, 5.
        p.drawLine(QPointF(cx - 5, cy), QPointF(cx - 1.5, cy + 4));
        p.drawLine(QPointF(cx - 1.5, cy + 4), QPointF(cx + 5, cy - 4));
    } else {
        p.drawLine(QPointF(cx - 4, cy - 4), QPointF(cx + 4, cy + 4));
        p.drawLine(QPointF(cx - 4, cy + 4), QPointF(cx + 4, cy - 4));
    }
    return img;
}

// Sets up a label the way the form's design does: font, colours, designed (Russian) caption,
// then LangLocale ids; Loaded() brings in the current language.
void Design(TLabelExt* l, const QString& name, const QString& caption, const QStringList& locale,
            bool heading = false)
{
    l->setObjectName(name);
    l->SetFont(DialogFont(heading));
    l->SetFontColor(heading ? kHeading : kInk);
    l->SetTransparent(true);
    l->SetCaption(caption);
    l->SetLangLocale(locale);
}

TWebCbx* CheckBox(QWidget* parent, const QString& name, const QString& caption, const QStringList& locale,
                  int x, int y)
{
    auto* c = new TWebCbx(parent);
    Design(c, name, caption, locale);
    c->SetTextMargin(4);
    c->SetDisabledTextColor(clGray);
    // Only the position is set; the size is left to the control.
    c->move(x, y);
    return c;
}

QLineEdit* MarginEdit(QWidget* parent, const QString& name, int x, int y)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(x, y, 36, 15);
    e->setFont(DialogFont());
    // Starts at zero and disabled, in line with an unticked cbxCut. Later cbxCutClick and
    // ShowModal switch the edits on and off.
    e->setText("0");
    e->setEnabled(false);
    // The style sheet draws the border, so the edit's own frame is turned off.
    e->setFrame(false);
    e->setStyleSheet("QLineEdit { background: black; color: #FF6666; border: 1px solid #FF6666; padding: 0 2px; }"
                     "QLineEdit:disabled { color: #905050; border-color: #804040; }");
    return e;
}

} // namespace

TExtOptions::TExtOptions(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("ExtOptions");
    setFixedSize(kWidth, kHeight);
    setModal(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    BackGround1 = new TBackGround(this);
    BackGround1->setObjectName("BackGround1");
    BackGround1->setGeometry(0, 0, kWidth, kHeight);
    BackGround1->SetColorDirect(TDir::Solid);
    BackGround1->SetColor(kFace);
    BackGround1->SetBevelInner(TBevelCut::bvLowered);
    BackGround1->SetBevelOuter(TBevelCut::bvLowered);
    BackGround1->SetBorderColor(kInk);
    BackGround1->SetPictureWallPaper(true);
    BackGround1->SetPictureBitmap(Picture("BMP_DIALOGPAPER", [] { return FaceTile(ColorToQColor(kFace)); }));

    WebBtn2 = new TWebBtn(BackGround1);
    WebBtn2->setObjectName("WebBtn2");
    {
        // The drawn bar has exactly the size given to the button below, kWidth - 2 by kBarHeight.
        const QImage bar = Picture("BMP_OPTIONSBAR", [] { return TopBar(kWidth - 2, kBarHeight, false); });
        const QImage lit = Picture("BMP_OPTIONSBAR_A", [] { return TopBar(kWidth - 2, kBarHeight, true); });
        // The resting picture serves as background and normal state, the lit one as active and
        // pressed state.
        WebBtn2->SetPictureBackGr(TBitmap(bar));
        WebBtn2->SetPictureNormal(TBitmap(bar));
        WebBtn2->SetPictureActive(TBitmap(lit));
        WebBtn2->SetPicturePress(TBitmap(lit));
    }
    WebBtn2->SetLangLocale({"H=5194"});
    WebBtn2->SetBounds(1, 1, kWidth - 2, kBarHeight);

    LabelExt3 = new TLabelExt(BackGround1);
    Design(LabelExt3, "LabelExt3", QString::fromUtf8("ОПЦИИ"), {"C=5041"}, true);
    LabelExt3->move(8, 17);

    webShowSlideFrame = CheckBox(BackGround1, "webShowSlideFrame",
                                 QString::fromUtf8("Показывать рамку усеченных кадров"), {"C=5036"}, 10, 33);
    cbxManualEditPalette = CheckBox(BackGround1, "cbxManualEditPalette",
                                    QString::fromUtf8("Ручная коррекция глоб. палитры"), {"C=5042"}, 10, 49);
    cbxSmoothingNoise = CheckBox(BackGround1, "cbxSmoothingNoise", QString::fromUtf8("Сглаживание шумов"),
                                 {"C=5091"}, 10, 65);
    cbxKeepComments = CheckBox(BackGround1, "cbxKeepComments", QString::fromUtf8("Сохранять комментарии"),
                               {"C=5190", "H=5192"}, 10, 81);
    cbxExactRun = CheckBox(BackGround1, "cbxExactRun",
                           QString::fromUtf8("Точный прогон (только две версии)"), {"C=5191", "H=5193"}, 10, 97);
    useGlobPal = CheckBox(BackGround1, "useGlobPal", QString::fromUtf8("Использовать глобальную палитру"),
                          {"C=5037"}, 10, 65);
    // This box stays ticked and hidden. It has the same place as cbxSmoothingNoise, row 65, so
    // making it visible would put one on top of the other.
    useGlobPal->SetChecked(true);
    useGlobPal->setVisible(false);

    webInterlace = new TWebRadio(BackGround1);
    Design(webInterlace, "webInterlace", "INTERLACE", {"C=5040", "I=5022"});
    webInterlace->SetAutoSize(false);
    webInterlace->SetTextMargin(4);
    // The order of the items gives the index its meaning: 0 leaves interlacing as it is, 1 removes
    // it, 2 sets it. A translation has to keep that order.
    webInterlace->SetItems({QString::fromUtf8("Не трогать"), QString::fromUtf8("Убирать"),
                            QString::fromUtf8("Выставлять")});
    webInterlace->SetDisabledTextColor(clGray);
    {
        TBitmap chk, unc, dis;
        chk.LoadFromResourceName("RBTCHK");
        unc.LoadFromResourceName("RBTUNC");
        dis.LoadFromResourceName("RBTDIS");
        webInterlace->SetPictureChecked(chk);
        webInterlace->SetPictureUnchecked(unc);
        webInterlace->SetPictureDisabled(dis);
    }
    webInterlace->PictureTransparent = true;
    // Comes after SetItems, so that the index refers to an item that exists.
    webInterlace->SetItemIndex(0);
    webInterlace->SetBounds(8, 118, 104, 70);

    cbxCut = CheckBox(BackGround1, "cbxCut", QString::fromUtf8("Отрезать"), {"C=5043"}, 120, 118);
    // Each row holds the addresses of two member pointers, so the loop can create the widgets and
    // store them in the dialog's fields at once.
    struct Margin { QLineEdit** edit; TLabelExt** label; const char* editName; const char* labelName;
                    const char* caption; const char* id; };
    const Margin margins[] = {
        {&CLeft, &txtLeft, "CLeft", "txtLeft", "Слева", "C=5034"},
        {&CRight, &txtRight, "CRight", "txtRight", "Справа", "C=5031"},
        {&CTop, &txtTop, "CTop", "txtTop", "Сверху", "C=5032"},
        {&CBottom, &txtBottom, "CBottom", "txtBottom", "Снизу", "C=5033"},
    };
    // The rows come at 136, 153, 170 and 187; the last edit, 15 high, ends at 202, just above the
    // next heading at 205. As the edits are created in this order, Tab also goes through them
    // left, right, top, bottom.
    int y = 136;
    for (const Margin& m : margins) {
        *m.label = new TLabelExt(BackGround1);
        Design(*m.label, m.labelName, QString::fromUtf8(m.caption), {m.id});
        (*m.label)->move(124, y + 1);
        *m.edit = MarginEdit(BackGround1, m.editName, kWidth - 8 - 40, y);
        y += 17;
    }

    LabelExt1 = new TLabelExt(BackGround1);
    Design(LabelExt1, "LabelExt1", QString::fromUtf8("ПАКЕТНЫЙ РЕЖИМ"), {"C=5085"}, true);
    LabelExt1->move(8, 205);
    webRecurseSubDir = CheckBox(BackGround1, "webRecurseSubDir", QString::fromUtf8("Обрабатывать поддиректории"),
                                {"C=5086"}, 10, 221);
    webSaveResult = CheckBox(BackGround1, "webSaveResult", QString::fromUtf8("Сохранять результат"), {"C=5087"},
                             10, 237);

    // The swatch is also where the colour is kept: BackgroundColor() reads it back from this
    // widget.
    BackGrColor = new TBackGround(BackGround1);
    BackGrColor->setObjectName("BackGrColor");
    BackGrColor->SetColorDirect(TDir::Solid);
    BackGrColor->SetColor(clBlack);
    BackGrColor->SetBevelInner(TBevelCut::bvLowered);
    BackGrColor->SetBevelOuter(TBevelCut::bvLowered);
    BackGrColor->SetBorderColor(kInk);
    BackGrColor->setGeometry(10, 258, 18, 13);

    LabelExt2 = new TLabelExt(BackGround1);
    Design(LabelExt2, "LabelExt2", QString::fromUtf8("Цвет фона экрана"), {"C=5039"});
    LabelExt2->move(33, 258);

    webExit = new TWebBtn(BackGround1);
    webExit->setObjectName("webExit");
    webCancel = new TWebBtn(BackGround1);
    webCancel->setObjectName("webCancel");
    constexpr int bw = 24, bh = 18;
    // Counted from the right edge: 8 pixels of margin, webCancel, a gap of 3, then webExit.
    const struct { TWebBtn* b; bool tick; int left; } closers[] = {
        {webExit, true, kWidth - 8 - 2 * bw - 3}, {webCancel, false, kWidth - 8 - bw}};
    for (const auto& c : closers) {
        c.b->SetPictureBackGr(TBitmap(ButtonFace(bw, bh, c.tick, false)));
        c.b->SetPictureNormal(TBitmap(ButtonFace(bw, bh, c.tick, false)));
        c.b->SetPictureActive(TBitmap(ButtonFace(bw, bh, c.tick, true)));
        c.b->SetPicturePress(TBitmap(ButtonFace(bw, bh, c.tick, true)));
        c.b->SetLangLocale({"H=5194"});
        c.b->SetBounds(c.left, 0, bw, bh);
        // Bottom edge 3 pixels above the form's.
        c.b->move(c.left, kHeight - 3 - bh);
    }

    // Handlers.
    cbxCut->OnClick = [this](QObject* s) { cbxCutClick(s); };
    // These boxes share a handler that only notes the click, while cbxCut has its own because it
    // also switches the margin edits.
    for (TWebCbx* c : {webShowSlideFrame, webRecurseSubDir, webSaveResult})
        c->OnClick = [this](QObject* s) { ClickCbxSlideFrame(s); };
    for (TWebBtn* b : {webExit, webCancel, WebBtn2}) b->OnClick = [this](QObject* s) { CloseForm(s); };

    // A pressed hand while a check box, the radio group or a button is held.
    const auto pressed = [](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        Screen().SetCursor(crHandPressed);
    };
    const auto released = [](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        Screen().SetCursor(crDefault);
    };
    // The face and its labels show the program's arrow, whatever can be clicked its pointing hand.
    const QCursor arrow = Screen().CursorOf(crArrow), point = Screen().CursorOf(crHandPoint);
    BackGround1->setCursor(arrow);
    // Check boxes, the radio group and buttons are labels by class too, so this loop gives them
    // the arrow as well. The loop after it must stay second to put the hand in its place.
    for (TLabelExt* l : BackGround1->findChildren<TLabelExt*>()) l->setCursor(arrow);
    for (TLabelExt* c : std::initializer_list<TLabelExt*>{
             webShowSlideFrame, cbxManualEditPalette, cbxSmoothingNoise, cbxKeepComments, cbxExactRun, useGlobPal,
             webInterlace, cbxCut, webRecurseSubDir, webSaveResult, webExit, webCancel, WebBtn2}) {
        c->OnMouseDown = pressed;
        c->OnMouseUp = released;
        c->setCursor(point);
    }
    // The swatch is no TLabelExt and is not in the list above, so it gets its cursor here.
    BackGrColor->setCursor(point);

    // The face and the colour's label drag the dialog.
    LabelExt2->OnMouseDown = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        // The label reports its mouse events by callbacks instead of the event filter, but uses
        // the same drag state. Its own coordinates will do, because only differences count.
        FormMouseDown(QPoint(x, y));
    };
    LabelExt2->OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int x, int y) { FormMouseMove(QPoint(x, y)); };
    LabelExt2->OnMouseUp = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { FormMouseUp(); };
    // The face and the dialog itself are filtered for dragging, the swatch for its click;
    // eventFilter tells them apart by the watched object.
    BackGround1->installEventFilter(this);
    BackGrColor->installEventFilter(this);
    installEventFilter(this);

    // The end of loading the design: every label takes the current language.
    for (QObject* child : BackGround1->children())
        if (auto* label = qobject_cast<TLabelExt*>(child)) label->Loaded();

    // A second dialog made while the first exists does not take its place.
    if (!ExtOptions) ExtOptions = this;
}

TExtOptions::~TExtOptions()
{
    // The drag cursor is set through Screen() and would outlast a dialog destroyed in the middle
    // of a drag.
    if (dragging_) Screen().SetCursor(crDefault);
    // Another instance may be the registered one; then the pointer has to stay.
    if (ExtOptions == this) ExtOptions = nullptr;
}

void TExtOptions::cbxCutClick(QObject*)
{
    // Static, so each call hands the guard the same flag. When the guard is not entered, the edits
    // and the focus stay as they are.
    static bool busy = false;
    TNotReent guard(busy);
    if (!guard.entered()) return;
    const bool on = cbxCut->Checked();
    // Only the enabled state changes; numbers already typed survive unticking and ticking the box
    // again.
    for (QLineEdit* e : {CLeft, CRight, CTop, CBottom}) e->setEnabled(on);
    if (on) CLeft->setFocus();
}

// Raised by every click, even one that puts a box back to its former state.
void TExtOptions::ClickCbxSlideFrame(QObject*) { FOptionsClicked = true; }

TColor TExtOptions::BackgroundColor() const { return BackGrColor->Color(); }

// Changes the colour without raising FColorChanged; that is left to ChangeBkColor, so a colour set
// by a direct call does not count as the user's choice.
void TExtOptions::ApplyBackgroundColor(TColor c)
{
    BackGrColor->SetColor(c);
    BackGrColor->update();
    QWidget* owner = parentWidget();
    // Without an owner the swatch alone takes the colour.
    if (!owner) return;
    // The views and panes are found by object name anywhere below the owner, so renaming one there
    // would silently leave it in the old colour. A name that is not found is skipped.
    for (const char* name : {"Src", "Target"}) {
        if (auto* view = owner->findChild<TGIFAnimate*>(name)) {
            // This is a plain field, so assigning it repaints nothing; the update() after it is
            // needed.
            view->BackGroundColor = c;
            view->update();
        }
    }
    for (const char* name : {"paneSrc", "paneTarget"}) {
        if (auto* pane = owner->findChild<TBackGround*>(name)) {
            pane->SetColor(c);
            pane->update();
        }
    }
}

void TExtOptions::ChangeBkColor(QObject*)
{
    TColor c = BackGrColor->Color();
    bool chosen = false;
    // A PickColor function, when set, takes the place of the dialog and decides by its result
    // whether the colour counts as chosen.
    if (PickColor) {
        chosen = PickColor(c);
    } else {
        QColorDialog dialog(ColorToQColor(c), this);
        // The title uses the same text id as LabelExt2 beside the swatch.
        dialog.setWindowTitle(LoadDynQStr(5039, InstOfLangRes));
        if (dialog.exec() == QDialog::Accepted) {
            c = QColorToColor(dialog.selectedColor());
            chosen = true;
        }
    }
    // A cancelled choice changes neither the colour nor the flag. Choosing the same colour again
    // does raise the flag.
    if (!chosen) return;
    ApplyBackgroundColor(c);
    FColorChanged = true;
}

void TExtOptions::CloseForm(QObject*)
{
    // Has to come before closing, so that a drag under way gives the cursor back.
    FormMouseUp();
    done(QDialog::Accepted);
}

int TExtOptions::ShowModal()
{
    // The parent may be a widget inside the main window; centring and activation need the window
    // around it.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner) {
        const QRect o = owner->geometry();
        move(o.left() + (o.width() - width()) / 2, o.top() + (o.height() - height()) / 2);
    }
    // The run unticks cbxCut by itself when it cut nothing; the edits follow the box.
    for (QLineEdit* e : {CLeft, CRight, CTop, CBottom}) e->setEnabled(cbxCut->Checked());
    // Blocks until the dialog closes. CloseForm gives Accepted and Escape gives Rejected, but in
    // both cases the controls keep what was set, as nothing is rolled back.
    const int result = exec();
    // Keys go back to the owner; without a window manager nobody else gives them back.
    if (owner && owner->isVisible()) owner->activateWindow();
    return result;
}

bool TExtOptions::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // Past this test the event is one of three mouse types, which is what permits the cast below.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    // Presses and moves on the swatch are swallowed, so it cannot start a drag. The dialog opens
    // on release, and releasing the button outside the swatch calls the click off.
    if (watched == BackGrColor) {
        // The swatch is a button: a left click inside it opens the colour dialog.
        if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton &&
            BackGrColor->rect().contains(me->position().toPoint()))
            ChangeBkColor(BackGrColor);
        return true;
    }
    if (watched == BackGround1 || watched == this) {
        if (type == QEvent::MouseButtonPress) {
            // Only the left button starts a drag, but the release of any button ends it.
            if (me->button() == Qt::LeftButton) FormMouseDown(me->position().toPoint());
        } else if (type == QEvent::MouseMove) {
            FormMouseMove(me->position().toPoint());
        } else {
            FormMouseUp();
        }
        // Taken here, so that an event on the face does not go on to its parent, the dialog, and
        // get handled a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TExtOptions::FormMouseDown(QPoint at)
{
    // A further press during a drag keeps the first grab point.
    if (dragging_) return;
    dragging_ = true;
    grab_ = at;
    Screen().SetCursor(crDrag);
}

void TExtOptions::FormMouseMove(QPoint at)
{
    if (!dragging_) return;
    // The position is relative to a widget that moves along. With the dialog at x 300, grabbed at
    // 40 and the pointer at 45, it moves to 305, which brings the pointer back to 40; a grab point
    // updated on the way would break this.
    move(at.x() + x() - grab_.x(), at.y() + y() - grab_.y());
}

void TExtOptions::FormMouseUp()
{
    // Without a drag the cursor is left alone, so CloseForm can call this whether or not one is
    // running.
    if (!dragging_) return;
    dragging_ = false;
    Screen().SetCursor(crDefault);
}
