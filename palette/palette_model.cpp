/*
 * Keeps a fixed table of 256 entries and carries out the editor's operations on it by changing
 * states, so a merged entry keeps its place and colour and can come back. Load has to run first;
 * the selection, merge and file operations then work on the first ColorCount entries. Merging only
 * marks entries as removed, and the counting, ordering and exporting methods derive their results
 * from those marks each time they are called.
 */
#include "palette/palette_model.h"

#include <algorithm>
#include <cstring>

#include "raster/colour.h"

uint32_t PalEntry::Color() const { return MakeColor(Rgb[0], Rgb[1], Rgb[2]); }

void PalEntry::SetColor(uint32_t rgb)
{
    Rgb[0] = uint8_t(ColorR(rgb));
    Rgb[1] = uint8_t(ColorG(rgb));
    Rgb[2] = uint8_t(ColorB(rgb));
}

void PaletteModel::Load(const uint8_t* palette, int count, const uint32_t* usage, bool lockFirst)
{
    ColorCount = std::clamp(count, 0, 256);
    // usage must point to 256 values even when count is smaller, while palette is read only for
    // the entries in use.
    if (usage)
        std::memcpy(Usage, usage, sizeof Usage);
    else
        std::memset(Usage, 0, sizeof Usage);
    for (int i = 0; i < 256; ++i) {
        PalEntry& e = Entries[i];
        e.Locked = 0;
        e.MergedInto = i;
        if (i < ColorCount) {
            std::memcpy(e.Rgb, palette + 3 * i, 3);
            e.State = psNormal;
        } else {
            e.State = psRemoved;
        }
    }
    if (lockFirst && ColorCount > 0) Entries[0].Locked = 1;
}

int PaletteModel::CountColors() const
{
    int n = 0;
    for (int i = 0; i < ColorCount; ++i) n += Entries[i].State != psRemoved;
    return n;
}

bool PaletteModel::CtrlClick(int i, std::vector<int>* changed)
{
    // False is kept for a locked entry, so an index outside the table counts as handled.
    if (i < 0 || i >= ColorCount) return true;
    PalEntry& e = Entries[i];
    if (e.Locked) return false;
    auto set = [&](int k, uint8_t state) {
        Entries[k].State = state;
        if (changed) changed->push_back(k);
    };
    auto first = [&](uint8_t state, int except) {
        for (int k = 0; k < ColorCount; ++k)
            if (k != except && Entries[k].State == state) return k;
        return -1;
    };
    switch (e.State) {
    case psTarget: {
        set(i, psNormal);
        // The successor is the selected entry with the lowest index, not the one clicked last:
        // states 12231 become 13211 when entry 3 is clicked.
        const int next = first(psSelected, i);
        if (next >= 0) set(next, psTarget);
        break;
    }
    case psSelected: set(i, psNormal); break;
    case psNormal: {
        // Finding the old target before demoting it keeps the rule that at most one entry is the
        // target.
        const int before = first(psTarget, i);
        set(i, psTarget);
        if (before >= 0) set(before, psSelected);
        break;
    }
    default: break;  // a removed entry has no cell to click
    }
    return true;
}

int PaletteModel::MergeSelected()
{
    int s = 0, t = -1;
    for (int i = 0; i < ColorCount; ++i) {
        const uint8_t st = Entries[i].State;
        if (st == psSelected || st == psTarget) ++s;
        if (st == psTarget && t < 0) t = i;
    }
    if (s <= 1) return kMergeTooFew;
    // At least one colour outside the selection has to exist: with 3 colours all selected, 3 - 3 =
    // 0 refuses, although the target itself would survive.
    if (CountColors() - s <= 0) return kMergeNothingLeft;
    if (t < 0) {  // cannot happen through CtrlClick; keep the first selected colour then
        for (int i = 0; i < ColorCount && t < 0; ++i)
            if (Entries[i].State == psSelected) t = i;
    }
    for (int i = 0; i < ColorCount; ++i) {
        if (i == t || Entries[i].State != psSelected) continue;
        Entries[i].State = psRemoved;
        Entries[i].MergedInto = t;
    }
    Entries[t].State = psNormal;
    return kMergeDone;
}

bool PaletteModel::Unselect()
{
    bool any = false;
    for (int i = 0; i < 256; ++i) {
        PalEntry& e = Entries[i];
        if (e.State == psSelected || e.State == psTarget) {
            e.State = psNormal;
            any = true;
        }
    }
    return any;
}

void PaletteModel::Undo()
{
    // Selections are dropped as well, because every state goes back to normal.
    for (int i = 0; i < ColorCount; ++i) {
        Entries[i].State = psNormal;
        Entries[i].MergedInto = i;
    }
}

void PaletteModel::AutoMerge(int tolerance)
{
    Unselect();
    const int threshold = Threshold(tolerance);
    bool marked[256];
    // Members are searched only after the leader, so starting at 1 keeps a locked entry 0 out of
    // both roles. The last entry has nobody after it to lead.
    for (int i = Entries[0].Locked ? 1 : 0; i <= ColorCount - 2; ++i) {
        if (Entries[i].State == psRemoved) continue;
        std::fill(std::begin(marked), std::end(marked), false);
        int best = i;
        uint32_t bestUse = Usage[i];
        marked[i] = true;
        const uint32_t leader = Entries[i].Color();
        for (int j = i + 1; j < ColorCount; ++j) {
            if (Entries[j].State == psRemoved || ColorDistance(leader, Entries[j].Color()) > threshold) continue;
            marked[j] = true;
            // Strictly greater, so on equal use the earlier entry stays.
            if (Usage[j] > bestUse) {
                best = j;
                bestUse = Usage[j];
            }
        }
        // Starts at the leader, which is removed too when a later member is used more. That member
        // can lead a group in its turn: with uses 1, 5, 9 and each colour in reach of the next
        // only, 0 goes into 1, then 1 into 2. MergedInto of 0 stays 1, as links are not followed
        // on.
        for (int j = i; j < ColorCount; ++j) {
            if (!marked[j] || j == best) continue;
            Entries[j].State = psRemoved;
            Entries[j].MergedInto = best;
        }
    }
    Unselect();
}

std::vector<int> PaletteModel::GridOrder(bool sorted) const
{
    std::vector<int> order;
    for (int i = 0; i < ColorCount; ++i)
        if (Entries[i].State != psRemoved) order.push_back(i);
    if (sorted) {
        auto brightness = [this](int i) {
            const uint8_t* c = Entries[i].Rgb;
            // Whole-number division: sums of 30, 31 and 32 all give 10 and count as equal.
            return (c[0] + c[1] + c[2]) / 3;
        };
        // Equal brightness keeps index order, so the grid does not shuffle between sorts.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return brightness(a) < brightness(b); });
    }
    return order;
}

bool PaletteModel::TakeFileColours(const std::vector<uint32_t>& file)
{
    const int n = int(std::min<size_t>(file.size(), 256));
    // Refusing before the first write is what leaves the table unchanged on failure.
    if (n == 0 || (Entries[0].Locked && n < 2)) return false;
    if (n < ColorCount) {
        ColorCount = n;
        for (int i = 0; i < n; ++i) {
            Entries[i].SetColor(file[size_t(i)]);
            Entries[i].State = psNormal;
        }
    } else {
        uint8_t table[256 * 3];
        for (int k = 0; k < n; ++k) {
            table[3 * k] = uint8_t(ColorR(file[size_t(k)]));
            table[3 * k + 1] = uint8_t(ColorG(file[size_t(k)]));
            table[3 * k + 2] = uint8_t(ColorB(file[size_t(k)]));
        }
        // Removed entries are recoloured and shown again too, so two entries may end up with the
        // same colour.
        for (int i = 0; i < ColorCount; ++i) {
            const int k = NearestColor(Entries[i].Color(), table, n);
            Entries[i].SetColor(file[size_t(k)]);
            Entries[i].State = psNormal;
        }
    }
    // After the table has shrunk, the entries cut off must not keep a visible state.
    for (int i = ColorCount; i < 256; ++i) Entries[i].State = psRemoved;
    return true;
}

std::vector<uint32_t> PaletteModel::KeptColors() const
{
    std::vector<uint32_t> kept;
    for (int i = 0; i < ColorCount; ++i)
        if (Entries[i].State != psRemoved) kept.push_back(Entries[i].Color());
    return kept;
}

std::vector<uint32_t> PaletteModel::AllColors() const
{
    std::vector<uint32_t> all;
    for (int i = 0; i < ColorCount; ++i) all.push_back(Entries[i].Color());
    return all;
}
