/*
 * Runs the palette editor for the compression run and passes its wait messages on when there is an
 * observer to show them.
 */
#include "palette/palette_correction.h"

#include <QDialog>

#include "palette/edit_palette.h"
#include "raster/import.h"

PaletteCorrection::PaletteCorrection(TEditPalette* editor, ConvertObserver* wait) : editor_(editor), wait_(wait) {}

bool PaletteCorrection::Execute(const uint8_t* palette, int count, const uint32_t usage[256], bool lockFirst,
                                std::vector<uint32_t>& kept)
{
    if (!editor_ || count < 1 || count > 256) return false;
    if (editor_->Execute(palette, count, usage, lockFirst) != QDialog::Accepted) return false;
    // Written only after OK, so a bad count or a cancelled editor leaves kept as it was.
    kept = editor_->KeptColors();
    return !kept.empty();
}

void PaletteCorrection::ShowWaitMessage(const char* text)
{
    if (wait_) wait_->Show(text);
}

void PaletteCorrection::CloseWaitMessage()
{
    if (wait_) wait_->Close();
}
