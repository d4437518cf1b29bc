/*
 * Builds and runs the modal palette form: a 16-column grid of cells beside a column of buttons,
 * over a model that holds the 256 entries. BuildForm makes the widgets once; Execute loads a
 * palette into the entries, shows the form and returns how it was closed. Handlers let the model
 * change the entries, then bring the screen back in step through Arrange, ShowCount and
 * RepaintCells as needed. The colour and file dialogs sit behind callbacks set in the constructor.
 */
#include "palette/edit_palette.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "kelvo/kelvo.h"
#include "palette/color_box.h"
#include "palette/pal_file.h"

namespace {

constexpr int kWidth = 392, kHeight = 278;
constexpr int kColumn = 226, kColumnWidth = 158;   // the buttons' column
// TColor keeps red in the low byte: 6711039 is 0x6666FF, so red 255, green 102, blue 102. The next
// two hold only red, 102 and 56.
constexpr TColor kInk = 6711039;                  // the dialogs' text and borders
constexpr TColor kFace = 102;                      // dark red
constexpr TColor kFaceEnd = 0x000038;              // darker red at the bottom

QColor Qc(TColor c) { return ColorToQColor(c); }

// A button's face: a soft vertical gradient in a thin frame of the ink colour.
QImage ButtonFace(int w, int h)
{
    // A new QImage holds undefined pixels, so the gradient has to fill all of it before the frame
    // is drawn.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(150, 34, 34));
    g.setColorAt(0.5, QColor(112, 10, 10));
    g.setColorAt(1, QColor(74, 0, 0));
    p.fillRect(img.rect(), g);
    p.setPen(Qc(kInk));
    p.drawRect(0, 0, w - 1, h - 1);
    return img;
}

// The OK and Cancel pictures: a tick or a cross on a button face.
QImage TickPicture(int w, int h, QColor ink)
{
    QImage img = ButtonFace(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // For a 56 by 21 picture the centre is (28, 10.5), and the tick runs (21, 10.5), (26, 15.5),
    // (36, 5.5).
    const QPointF c(w / 2.0, h / 2.0);
    const QPointF tick[] = {c + QPointF(-7, 0), c + QPointF(-2, 5), c + QPointF(8, -5)};
    p.drawPolyline(tick, 3);
    return img;
}

QImage CrossPicture(int w, int h, QColor ink)
{
    QImage img = ButtonFace(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(w / 2.0, h / 2.0);
    p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    p.drawLine(c + QPointF(5, -5), c + QPointF(-5, 5));
    return img;
}

// The small close cross at the top right corner, on the form's own colour.
QImage SmallCross(QColor ink) { return CloseCrossPicture(Qc(kFace), ink); }

QFont FormFont(int pixels, bool bold = false)
{
    QFont f("Arial");
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

std::string Text(int id, const char* russian) { return LoadDynStrDef(id, russian, InstOfLangRes); }

}  // namespace

// Turns a list of name|pattern pairs into Qt's filter string: "Palettes|*.pal;*.act" gives
// "Palettes (*.pal *.act)", since Qt separates patterns by spaces and filters by ";;". A name that
// already has a bracket is kept as it is and its pattern dropped, because Qt reads the patterns
// from the brackets. A last part without a partner is ignored, so an empty text yields no pair and
// falls back to *.pal and *.
QString PalDialogFilter(const QString& text)
{
    const QStringList parts = text.split('|');
    QStringList filters;
    for (int k = 0; k + 1 < parts.size(); k += 2) {
        const QString what = parts[k].trimmed();
        QString pattern = parts[k + 1].trimmed();
        pattern.replace(';', ' ');
        filters << (what.contains('(') ? what : what + " (" + pattern + ")");
    }
    if (filters.isEmpty()) filters << "*.pal" << "*";
    return filters.join(";;");
}

TEditPalette::TEditPalette(QWidget* mainWindow) : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName("EditPalette");
    setModal(true);
    BuildForm();

    // Writes to colour only when it returns true; getColor gives an invalid colour when the user
    // cancels.
    ChooseColor = [this](QColor& colour) {
        const QColor chosen = QColorDialog::getColor(colour, this);
        if (!chosen.isValid()) return false;
        colour = chosen;
        return true;
    };
    // An empty result means the user cancelled, and both callers stop on it. In save mode a name
    // typed without an extension gets one: "sky" comes back as "sky.pal".
    AskFileName = [this](bool save, const QString& folder, const QString& name, const QString& filter) {
        QFileDialog dialog(this, QString(), folder, filter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the editor asks itself
        if (save) dialog.setDefaultSuffix("pal");
        if (!name.isEmpty()) dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
}

// Gives back a cursor the form still holds, so that the application is not left with the drag or
// pressed hand.
TEditPalette::~TEditPalette() { HoldCursor(crDefault); }

void TEditPalette::HoldCursor(int id)
{
    // Only a cursor of our own is taken back: a busy cursor of the caller stays.
    if (id == crDefault && !cursorHeld_) return;
    // Records whether the cursor now set is ours, so a second crDefault in a row does nothing and
    // callers may reset freely.
    cursorHeld_ = id != crDefault;
    Screen().SetCursor(id);
}

void TEditPalette::BuildForm()
{
    setFixedSize(kWidth, kHeight);

    BackGr = new TBackGround(this);
    BackGr->setGeometry(0, 0, kWidth, kHeight);
    BackGr->SetColors(kFace, kFaceEnd);
    BackGr->SetColorDirect(TDir::UpToDown);
    BackGr->SetBevelInner(TBevelCut::bvLowered);
    BackGr->SetBevelOuter(TBevelCut::bvLowered);
    BackGr->SetBorderColor(kInk);  // the thin border of the pop-up

    Name = new TLabelExt(BackGr);
    Name->SetFont(FormFont(14, true));
    Name->SetFontColor(kInk);
    Name->SetTransparent(true);
    Name->SetAutoSize(false);
    Name->setGeometry(8, 4, 200, 19);
    Name->SetCaption("N COLORS");

    // Made before the cells so that it lies beneath them: Qt stacks later siblings on top, and the
    // cells, not the frame, must get the mouse.
    Frame = new QFrame(BackGr);
    // The size counts 13 pixels a cell, the 12 of ColorBox::kSize and a gap of 1: the cells take
    // 16 * 13 - 1 = 207, and 2 on either side make 211.
    Frame->setGeometry(CellPosition(0, 0).x() - 2, CellPosition(0, 0).y() - 2, 16 * 13 + 3, 16 * 13 + 3);
    Frame->setStyleSheet(QString("QFrame { border: 1px solid %1; background: transparent; }").arg(Qc(kInk).name()));

    for (int i = 0; i < 256; ++i) {
        // The tag is the index in Entries, not the place in the grid: sorting moves the boxes and
        // leaves the entries where they are. Each box keeps the address of its entry, so Entries
        // may be refilled but must not move in memory.
        auto* box = new ColorBox(BackGr, &Entries[i], i);
        // Hidden explicitly, because Qt would otherwise show the child along with the form;
        // Arrange shows the boxes in use.
        box->hide();
        box->OnClick = [this](int tag, Qt::KeyboardModifiers shift) { CellClick(tag, shift); };
        box->OnDblClick = [this](int tag) { CellDoubleClick(tag); };
        box->OnMouseEnter = [this](int tag) { ShowComponents(tag); };
        Entries[i].Box = box;
    }

    auto button = [this](int top, const char* russian, const char* hint, int caption, int hintId) {
        auto* b = new TWebBtn(BackGr);
        b->SetFont(FormFont(12));
        b->SetPictureBackGr(TBitmap(ButtonFace(kColumnWidth, 21)));
        b->setGeometry(kColumn, top, kColumnWidth, 21);
        b->SetFontColor(kInk);
        b->ColorActive = clWhite;
        b->ColorPress = clYellow;
        b->SetCaption(QString::fromUtf8(russian));
        b->SetHint(QString::fromUtf8(hint));
        // Carries the string ids of the caption as C= and of the hint as H=; a hintId of 0 adds no
        // H entry.
        QStringList locale{QString("C=%1").arg(caption)};
        if (hintId) locale << QString("H=%1").arg(hintId);
        b->SetLangLocale(locale);
        b->installEventFilter(this);
        return b;
    };
    btnLoadPalette = button(26, "Загрузить из файла...",
                            "Загружается палитра из файла с расширением PAL формата Microsoft Palette", 5058, 5070);
    btnSavePalette = button(50, "Сохранить в файл...",
                            "Сохраняется палитра в файл с расширением PAL формата Microsoft Palette", 5057, 5071);
    btnMergeColors = button(82, "Слить цвета",
                            "Придерживая кл.Ctrl, пометьте цвета для слияния, после чего нажмите эту кнопку", 5059, 5072);
    btnUnselect = button(106, "Убрать выделение", "Убирается пометка с цветов выбранных для слияния", 5054, 5073);
    btnUndo = button(130, "Вернуть", "Палитра приводится в исходное состояние", 5053, 5074);
    btnAutoMerge = button(162, "Автосливка",
                          "Производится автоматическое слияние цветов с использованием допуска по цвету и по яркости",
                          5060, 5075);
    btnLoadPalette->OnClick = [this](QObject*) { LoadFromFile(); };
    btnSavePalette->OnClick = [this](QObject*) { SaveToFile(); };
    btnMergeColors->OnClick = [this](QObject*) { MergeSelectedColors(); };
    btnUnselect->OnClick = [this](QObject*) { Unselect(); };
    btnUndo->OnClick = [this](QObject*) { UndoPalette(); };
    btnAutoMerge->OnClick = [this](QObject*) { AutoMergeColors(); };

    LabelExt1 = new TLabelExt(BackGr);
    LabelExt1->SetFont(FormFont(12));
    LabelExt1->SetFontColor(kInk);
    LabelExt1->SetTransparent(true);
    LabelExt1->SetCaption(QString::fromUtf8("Допуск по цвету 1-255"));
    LabelExt1->SetLangLocale({"C=5050"});
    LabelExt1->move(kColumn, 190);

    // The user can't type here; the spin handlers write the number and Tolerance reads it back.
    Bound = new QLineEdit("20", BackGr);
    Bound->setReadOnly(true);
    Bound->setFont(FormFont(12, true));
    Bound->setAlignment(Qt::AlignCenter);
    Bound->setGeometry(kColumn, 207, 34, 20);
    Bound->setStyleSheet(QString("QLineEdit { background: #2a0000; color: %1; border: 1px solid %1; }").arg(Qc(kInk).name()));

    WebUpDn1 = new TWebUpDn(BackGr);
    WebUpDn1->SetBounds(kColumn + 36, 207, 15, 20);
    WebUpDn1->SetColor(0x3C3CB4);
    WebUpDn1->SetColorEnd(0x0A0A5A);
    WebUpDn1->SetBorderColor(kInk);
    WebUpDn1->OnUpClick = [this](QObject*) { SpinUpClick(); };
    WebUpDn1->OnDownClick = [this](QObject*) { SpinDownClick(); };

    auto component = [this](int left, TColor ground, TColor ink) {
        auto* l = new TLabelExt(BackGr);
        l->SetAutoSize(false);
        l->setGeometry(left, 208, 30, 18);
        l->SetFont(FormFont(12, true));
        l->SetColor(ground);
        l->SetFontColor(ink);
        l->SetAlignment(TAlignment::taCenter);
        l->SetLayout(TTextLayout::tlCenter);
        l->SetCaption("0");
        l->SetHint(QString::fromUtf8("Нажмите на любой цвет палитры, чтобы получить здесь его составляющие величины"));
        l->SetLangLocale({"H=5076"});
        return l;
    };
    Red = component(kColumn + 62, clRed, clWhite);
    Green = component(kColumn + 94, clGreen, clWhite);
    Blue = component(kColumn + 126, clBlue, clWhite);

    cbxSortByColor = new TWebCbx(BackGr);
    cbxSortByColor->SetFont(FormFont(12));
    cbxSortByColor->SetFontColor(kInk);
    cbxSortByColor->SetTransparent(true);
    cbxSortByColor->SetTextMargin(4);
    cbxSortByColor->SetCaption(QString::fromUtf8("Сортировать цвета"));
    cbxSortByColor->SetLangLocale({"C=5052"});
    cbxSortByColor->SetChecked(true);
    cbxSortByColor->Loaded();
    cbxSortByColor->move(kColumn, 236);
    cbxSortByColor->OnClick = [this](QObject*) { ClickSort(); };

    cbxShowNextTime = new TWebCbx(BackGr);
    cbxShowNextTime->SetFont(FormFont(12));
    cbxShowNextTime->SetFontColor(kInk);
    cbxShowNextTime->SetTransparent(true);
    cbxShowNextTime->SetTextMargin(4);
    cbxShowNextTime->SetCaption(QString::fromUtf8("Показать этот диалог в следущий раз"));
    cbxShowNextTime->SetLangLocale({"C=5090"});
    cbxShowNextTime->SetChecked(true);
    cbxShowNextTime->Loaded();
    cbxShowNextTime->move(8, kHeight - 24);

    auto pictureButton = [this](QImage normal, QImage active) {
        auto* b = new TWebBtn(BackGr);
        b->SetPictureNormal(TBitmap(normal));
        b->SetPictureActive(TBitmap(active));
        b->SetPicturePress(TBitmap(active));
        b->resize(normal.size());
        b->installEventFilter(this);
        return b;
    };
    webExit = pictureButton(TickPicture(56, 21, Qc(kInk)), TickPicture(56, 21, Qt::white));
    webCancel = pictureButton(CrossPicture(56, 21, Qc(kInk)), CrossPicture(56, 21, Qt::white));
    // From the right come a margin of 8, Cancel 56 wide, a gap of 8, then OK: OK starts at 392 -
    // 128 = 264 and Cancel at 328.
    webExit->move(kWidth - 8 - 56 - 8 - 56, kHeight - 3 - 21);
    webCancel->move(kWidth - 8 - 56, kHeight - 3 - 21);
    webExit->OnClick = [this](QObject*) { ClickOk(); };
    webCancel->OnClick = [this](QObject*) { ClickCancel(); };

    WebBtn2 = pictureButton(SmallCross(Qc(kInk)), SmallCross(Qt::white));
    WebBtn2->SetColor(kFace);
    WebBtn2->move(kWidth - 13 - 6, 6);
    WebBtn2->OnClick = [this](QObject*) { ClickCancel(); };

    // The background, the grid's frame and the count label drag the form.
    for (QObject* o : {static_cast<QObject*>(BackGr), static_cast<QObject*>(Frame), static_cast<QObject*>(Name)})
        o->installEventFilter(this);
}

// Blocks until the form is closed and returns QDialog::Accepted or Rejected. The form can be run
// again: Load replaces the entries and the show-next-time box is ticked anew, while the sort box
// and the tolerance are not reset here.
int TEditPalette::Execute(const uint8_t* palette, int count, const uint32_t* usage, bool lockFirst)
{
    // The parent may be a widget inside the main window, so window() finds the top level to centre
    // on; without a parent the primary screen serves.
    QRect over;
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        over = main->geometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    // Over a window at (40, 40) of 900 by 640 the form lands at 40 + 508 / 2 = 294 and 40 + 362 /
    // 2 = 221.
    move(over.left() + (over.width() - width()) / 2, over.top() + (over.height() - height()) / 2);
    webExit->move(webExit->x(), height() - 3 - webExit->height());
    webCancel->move(webCancel->x(), height() - 3 - webCancel->height());

    LangLocalize(this);
    cbxShowNextTime->SetChecked(true);

    Load(palette, count, usage, lockFirst);
    for (int i = 0; i < 256; ++i) Entries[i].Box->setVisible(Entries[i].State != psRemoved);
    ShowCount();
    Arrange();
    RepaintCells();

    const int result = exec();
    // If the form closes in mid-drag or with a button held down, the release may not reach
    // eventFilter; without this reset the next run could start with the form stuck to the pointer.
    dragging_ = false;
    HoldCursor(crDefault);
    // The keys go back to the window that opened the editor (its shortcuts among them).
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) main->activateWindow();
    // Clearing the box counts only together with OK; after a cancel the choice is dropped.
    if (result == QDialog::Accepted && !cbxShowNextTime->Checked() && OnShowNextTimeCleared) OnShowNextTimeCleared();
    return result;
}

void TEditPalette::ClickOk() { done(QDialog::Accepted); }
void TEditPalette::ClickCancel() { done(QDialog::Rejected); }

void TEditPalette::MergeSelectedColors()
{
    // Both refusals return before anything is redrawn. After a merge the grid has to be laid out
    // again, since fewer entries may be in use and the rest close up.
    const int refused = MergeSelected();
    if (refused == kMergeTooFew) {
        MsgBox(MB_ICONEXCLAMATION, nullptr, "%s",
               Text(5068, "Пометьте для слияния хотя бы два цвета (щёлкая с кл.Ctrl).").c_str());
        return;
    }
    if (refused == kMergeNothingLeft) {
        MsgBox(MB_ICONEXCLAMATION, nullptr, "%s", Text(5069, "Хотя бы один цвет должен остаться вне выделения.").c_str());
        return;
    }
    Arrange();
    ShowCount();
    RepaintCells();
}

void TEditPalette::Unselect()
{
    // Qualified, because this method hides the model's one of the same name. The cells are redrawn
    // only if the model reports a change.
    if (PaletteModel::Unselect()) RepaintCells();
}

void TEditPalette::UndoPalette()
{
    // Undo can bring back colours whose boxes are hidden, so the layout and the count are rebuilt,
    // not just repainted.
    Undo();
    Arrange();
    ShowCount();
    RepaintCells();
}

void TEditPalette::AutoMergeColors()
{
    AutoMerge(Tolerance());
    Arrange();
    ShowCount();
    RepaintCells();
}

void TEditPalette::ClickSort() { Arrange(); }

// A number is clamped to 1..100, so 250 gives 100; text that is no number gives 20, the value the
// form starts with.
int TEditPalette::Tolerance() const
{
    bool ok = false;
    const int v = Bound->text().trimmed().toInt(&ok);
    return ok ? std::clamp(v, 1, 100) : 20;
}

void TEditPalette::SpinUpClick()
{
    const int v = Tolerance() + 1;
    // Wraps round: from 100 the next step would be 101 and becomes 1. SpinDownClick does the
    // reverse, from 1 to 100.
    Bound->setText(QString::number(v > 100 ? 1 : v));
}

void TEditPalette::SpinDownClick()
{
    const int v = Tolerance() - 1;
    Bound->setText(QString::number(v < 1 ? 100 : v));
}

void TEditPalette::SortByColor()
{
    const std::vector<int> order = GridOrder(true);
    // All boxes are hidden first, so that entries missing from the order stay out of sight.
    for (int i = 0; i < 256; ++i) Entries[i].Box->hide();
    for (size_t p = 0; p < order.size(); ++p) {
        ColorBox* box = Entries[order[p]].Box;
        // The grid fills row by row: position 35 goes to column 35 % 16 = 3, row 35 / 16 = 2.
        box->move(CellPosition(int(p % 16), int(p / 16)));
        box->show();
    }
}

// Lays out the grid in the order the sort box asks for. It has to run before RepaintCells, which
// skips boxes that are not visible.
void TEditPalette::Arrange()
{
    if (cbxSortByColor->Checked()) {
        SortByColor();
        return;
    }
    const std::vector<int> order = GridOrder(false);
    for (int i = 0; i < 256; ++i) Entries[i].Box->hide();
    for (size_t p = 0; p < order.size(); ++p) {
        ColorBox* box = Entries[order[p]].Box;
        box->move(CellPosition(int(p % 16), int(p / 16)));
        box->show();
    }
}

void TEditPalette::ShowCount()
{
    Name->SetCaption(QString::number(CountColors()) + QString::fromStdString(Text(5062, " цветов")));
}

void TEditPalette::ShowComponents(int entry)
{
    if (entry < 0 || entry > 255) return;
    const uint8_t* c = Entries[entry].Rgb;
    Red->SetCaption(QString::number(c[0]));
    Green->SetCaption(QString::number(c[1]));
    Blue->SetCaption(QString::number(c[2]));
}

// A plain click only shows the components; with Ctrl the model decides. CtrlClick returns false
// for a colour it refuses, which brings up the message; otherwise changed lists the entries to
// redraw, so one click need not repaint the whole grid.
void TEditPalette::CellClick(int entry, Qt::KeyboardModifiers shift)
{
    ShowComponents(entry);
    if (!(shift & Qt::ControlModifier)) return;
    std::vector<int> changed;
    if (!CtrlClick(entry, &changed)) {
        MsgBox(MB_ICONHAND, nullptr, "%s", Text(5067, "Этот цвет закреплён, его нельзя сливать.").c_str());
        return;
    }
    for (int k : changed) Entries[k].Box->update();
}

void TEditPalette::CellDoubleClick(int entry)
{
    if (entry < 0 || entry >= ColorCount || !ChooseColor) return;
    const uint8_t* c = Entries[entry].Rgb;
    QColor colour(c[0], c[1], c[2]);
    if (!ChooseColor(colour)) return;
    // The cell keeps its place after the change, even with sorting on, until the next Arrange.
    Entries[entry].SetColor(QColorToColor(colour));
    ShowComponents(entry);
    Entries[entry].Box->update();
}

// Proposes where a file dialog opens and under which name; name must not be null. A source
// "/maps/town.v2.map" gives the folder "/maps" and the name "town.v2.pal", as completeBaseName
// cuts only the last extension. With no source it is the current folder and an empty name.
QString TEditPalette::StartFolder(QString* name) const
{
    const QString source = SourceName ? SourceName() : QString();
    if (source.isEmpty()) {
        name->clear();
        return QDir::currentPath();
    }
    const QFileInfo info(source);
    *name = info.completeBaseName() + ".pal";
    return info.absolutePath();
}

void TEditPalette::LoadFromFile()
{
    QString name;
    const QString folder = StartFolder(&name);
    const QString path = AskFileName ? AskFileName(false, folder, name, PalDialogFilter(LoadDynQStr(5066, InstOfLangRes)))
                                     : QString();
    if (path.isEmpty()) return;
    std::vector<uint32_t> colours;
    // encodeName gives the bytes the file system expects, while the message below takes the path
    // as UTF-8.
    const PalRead read = ReadPalFile(QFile::encodeName(path).toStdString(), colours);
    if (read == PalRead::CannotOpen) {
        MsgBox(MB_ICONHAND, nullptr, "Bad open for '%s'", path.toUtf8().constData());
        return;
    }
    // The || stops at a failed read, so the model is offered the colours only after PalRead::Ok.
    if (read != PalRead::Ok || !TakeFileColours(colours)) return;
    ShowCount();
    Arrange();
    RepaintCells();
}

void TEditPalette::SaveToFile()
{
    QString name;
    const QString folder = StartFolder(&name);
    const QString path = AskFileName ? AskFileName(true, folder, name, PalDialogFilter(LoadDynQStr(5066, InstOfLangRes)))
                                     : QString();
    if (path.isEmpty()) return;
    const QByteArray file = path.toUtf8();
    // exists() follows links and is false for one whose target is gone; isSymLink() makes the
    // question come up for that case too.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        // This text is itself the format string, so a translation of 5065 must keep exactly one
        // %s, for the file name.
        const std::string ask = Text(5065, "Файл %s уже существует. Заменить его?");
        if (MsgBox(MB_YESNO | MB_ICONQUESTION, nullptr, ask.c_str(), file.constData()) != IDYES) return;
    }
    int error = 0;
    if (!WritePalFile(QFile::encodeName(path).toStdString(), AllColors(), &error))
        MsgBox(MB_ICONHAND, nullptr, "%s\n%s: %s", Text(5063, "Не удаётся открыть или записать файл.").c_str(),
               file.constData(), std::strerror(error));
}

void TEditPalette::RepaintCells()
{
    for (int i = 0; i < 256; ++i)
        if (Entries[i].Box->isVisible()) Entries[i].Box->update();
}

// Sees the events of the drag areas and the buttons before they do. Drag events are consumed by
// returning true; button events are passed on, since here they only change the cursor and the
// button must still act on them.
bool TEditPalette::eventFilter(QObject* watched, QEvent* event)
{
    const bool dragArea = watched == BackGr || watched == Frame || watched == Name;
    const auto type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (dragArea && mouse) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            dragging_ = true;
            // The pointer's offset within the form, in screen coordinates because local ones shift
            // as the form moves. With the form at (294, 221) and a press at (300, 230) it is (6,
            // 9); a move to (350, 260) then puts the form at (344, 251).
            grab_ = m->globalPosition().toPoint() - pos();
            HoldCursor(crDrag);
            return true;
        }
        if (type == QEvent::MouseMove && dragging_) {
            move(m->globalPosition().toPoint() - grab_);
            return true;
        }
        // Releasing whichever mouse button ends the drag, though only the left one starts it.
        if (type == QEvent::MouseButtonRelease && dragging_) {
            dragging_ = false;
            HoldCursor(crDefault);
            return true;
        }
    } else if (qobject_cast<TWebBtn*>(watched)) {
        // A button held down shows the pressed hand until it is let go.
        if (type == QEvent::MouseButtonPress) HoldCursor(crHandPressed);
        if (type == QEvent::MouseButtonRelease) HoldCursor(crDefault);
    }
    return QDialog::eventFilter(watched, event);
}
