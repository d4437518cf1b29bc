#pragma once
// The manual correction of the global palette as the compression run sees it: the run hands
// its palette to Execute, which shows it in the palette editor and, on OK, gives back the
// colours that survived; while the run then maps the frames onto them, the wait message
// "PALETTE" is up.

#include <cstdint>
#include <vector>

#include "optimiser/optimiser.h"

class ConvertObserver;
class TEditPalette;

class PaletteCorrection : public PaletteEditor {
public:
    // editor: the form (owned by the window that made it); wait: shows and closes the wait
    // message (may be null: no message).
    PaletteCorrection(TEditPalette* editor, ConvertObserver* wait);

    bool Execute(const uint8_t* palette, int count, const uint32_t usage[256], bool lockFirst,
                 std::vector<uint32_t>& kept) override;
    void ShowWaitMessage(const char* text) override;
    void CloseWaitMessage() override;

    TEditPalette* Editor() const { return editor_; }

private:
    TEditPalette* editor_;
    ConvertObserver* wait_;
};
