#pragma once
// The palette editor's table: up to 256 colours, each with its merge state, and what the
// editor does with them (selection, merging by hand and by tolerance, undo, sorting,
// taking the colours of a palette file). No windows here: the form paints and clicks, this
// decides.

#include <cstdint>
#include <vector>

class ColorBox;

enum PalState : uint8_t {
    psRemoved = 0,  // merged into another entry and hidden
    psNormal = 1,
    psSelected = 2, // selected for merging
    psTarget = 3,   // selected, and the colour the selection merges into
};

struct PalEntry {
    uint8_t Rgb[3] = {0, 0, 0};  // red, green, blue
    ColorBox* Box = nullptr;     // the cell that shows the entry (the form owns it)
    uint8_t State = psRemoved;
    uint8_t Locked = 0;          // never selected nor merged (only entry 0, the transparency slot)
    int MergedInto = 0;          // the entry this one went into; its own index while not merged

    uint32_t Color() const;      // red | green << 8 | blue << 16
    void SetColor(uint32_t rgb);
};

// Why a merge was refused: the numbers of the texts that say so.
enum : int { kMergeDone = 0, kMergeTooFew = 5068, kMergeNothingLeft = 5069 };

class PaletteModel {
public:
    PalEntry Entries[256];
    int ColorCount = 0;         // entries in use; those past it take no part in anything
    uint32_t Usage[256] = {};   // pixels per entry, as the caller counted them

    // A new table: count colours of palette (red, green, blue each), all normal and
    // unmerged, the rest removed; entry 0 locked when lockFirst.
    void Load(const uint8_t* palette, int count, const uint32_t* usage, bool lockFirst);

    // Entries among the first ColorCount that are not removed.
    int CountColors() const;

    // Ctrl-click on entry i: the most recently clicked colour becomes the target, the
    // target before it a plain selected colour; clicking a selected one drops it. False for
    // a locked entry (nothing changes). changed gets the entries whose state changed.
    bool CtrlClick(int i, std::vector<int>* changed = nullptr);

    // Merges the selected colours into the target: kMergeDone, or the text number of the
    // refusal (then nothing changes).
    int MergeSelected();
    // Every selected or target entry becomes normal; true when any did.
    bool Unselect();
    // Every entry shows again, unmerged; the colours themselves stay as they are now.
    void Undo();
    // One greedy pass in index order: every surviving later colour within the threshold of
    // a leader joins its group, and the group collapses into its most used member (the
    // earliest on equal use). A locked entry 0 is neither leader nor member.
    void AutoMerge(int tolerance);
    // The largest distance that the automatic merge joins: tolerance x 442 / 100.
    static int Threshold(int tolerance) { return tolerance * 442 / 100; }

    // The entries shown, in grid order (row by row); removed ones leave no gaps. Sorted:
    // by brightness (red + green + blue) / 3, darkest first.
    std::vector<int> GridOrder(bool sorted) const;

    // The colours of a palette file, as the editor takes them: a file of fewer colours than
    // the table replaces it (the table shrinks to the file), a file of as many or more snaps
    // every colour to the nearest of the file's. False, and nothing changes, for a file
    // without colours, or one of a single colour while entry 0 is locked (no colour would be
    // left for the picture besides the transparency slot).
    bool TakeFileColours(const std::vector<uint32_t>& file);

    // What the caller keeps: the colours of the entries that are not removed, in index order.
    std::vector<uint32_t> KeptColors() const;

    // The colours of the first ColorCount entries, in index order (what a palette file holds).
    std::vector<uint32_t> AllColors() const;
};
