// The main window's language: switching between English and Russian while the program runs,
// and the pictures that carry the captions of the big buttons and the button panel.
#include "app/main_window.h"

#include <initializer_list>
#include <utility>

#include "kelvo/kelvo.h"
#include "resources/program_resources.h"

namespace {

constexpr int32_t kEnglish = 9, kRussian = 25;

TBitmap Picture(const QString& name) { return TBitmap(ProgramBitmap(name)); }

// The button's normal look, and the one shown while hovered and while pressed.
void SetLooks(TWebBtn* b, const QString& prefix)
{
    b->SetPictureNormal(Picture(prefix + "_NORMAL"));
    b->SetPictureActive(Picture(prefix + "_ACTIVE"));
    b->SetPicturePress(Picture(prefix + "_ACTIVE"));
}

} // namespace

void TOmbrelt::SwitchLanguage(QObject*)
{
    // A failed load shows its message box, which runs the event loop: a second click on the
    // switch arriving meanwhile is dropped.
    static bool busy = false;
    TNotReent guard(busy);
    if (!guard.entered()) return;
    // A running batch writes its lines into the report, which a switch would replace with
    // the about text: the record of the files done so far would be lost. The switch waits
    // for the batch, as the browser does; the batch's workers read the language's texts too.
    if (FBatchRunning) return;
    // On failure the old texts and pictures stay on screen; Language already holds the id
    // that failed, so it is what the next start asks for.
    if (!LoadLangLocale(Language == kEnglish ? kRussian : kEnglish)) return;
    LangLocalize(this);
    LoadLanguagePictures();
    vcrPlayShow();
    About(nullptr);
    // The title line loses its version and file name until the next load writes it again.
    setWindowTitle(Title->Caption());
}

void TOmbrelt::LoadLanguagePictures()
{
    // English for language 9, Russian for any other id. The switch button names the
    // language it switches to, so it always carries the other set.
    const bool english = Language == kEnglish;
    const QString own = english ? "PICTEXT_E_" : "PICTEXT_R_";
    const QString other = english ? "PICTEXT_R_" : "PICTEXT_E_";

    ptxtAnim->SetPictureBackGr(Picture(own + "ANIM_ACTIVE"));
    ptxtAnim->SetPictureDisabled(Picture(own + "ANIM_DISABLED"));
    ptxtZoom->SetPictureBackGr(Picture(own + "ZOOM_ACTIVE"));
    ptxtRedu->SetPictureBackGr(Picture(own + "REDU_ACTIVE"));
    ptxtView->SetPictureBackGr(Picture(own + "VIEW_ACTIVE"));
    ptxtInfo->SetPictureBackGr(Picture(own + "INFO_ACTIVE"));
    const std::pair<TWebBtn*, const char*> big[] = {
        {btnPress, "BTNPRESS"}, {btnOpen, "BTNOPEN"}, {btnSave, "BTNSAVE"}, {btnSaveAs, "BTNSAVEAS"}};
    for (const auto& [b, n] : big) {
        SetLooks(b, own + n);
        // The big buttons start disabled, so they carry a greyed caption picture too.
        b->SetPictureDisabled(Picture(own + n + "_DISABLED"));
    }
    paneSrcText->SetPictureBitmap(ProgramBitmap(own + "SRCTEXT"));
    paneTargetText->SetPictureBitmap(ProgramBitmap(own + "TARGETTEXT"));
    SetLooks(webRusLat, other + "SWLANG");

    for (QWidget* w : std::initializer_list<QWidget*>{ptxtAnim, ptxtZoom, ptxtRedu, ptxtView, ptxtInfo, webRusLat,
                                                       btnPress, btnOpen, btnSave, btnSaveAs, paneSrcText,
                                                       paneTargetText})
        w->update();
}
