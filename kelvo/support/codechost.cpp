/*
 * Answers the codec with cached language texts and a stack of busy cursors, where the newest takes
 * the progress and closes first.
 */
#include "kelvo/support/codechost.h"

#include "kelvo/support/hourcursor.h"

KelvoCodecHost::KelvoCodecHost() = default;
// Closes from the newest down, because each cursor puts back the one it found when it was created.
KelvoCodecHost::~KelvoCodecHost()
{
    while (!busy_.empty()) BusyClose();
}

const char* KelvoCodecHost::Text(int id)
{
    if (textsOf_ != InstOfLangRes || textsLanguage_ != Language) {
        texts_.clear();
        textsOf_ = InstOfLangRes;
        textsLanguage_ = Language;
    }
    auto it = texts_.find(id);
    // Map nodes never move, so pointers handed out earlier survive this insertion.
    if (it == texts_.end()) it = texts_.emplace(id, LoadDynStr(id, InstOfLangRes)).first;
    return it->second.c_str();
}

void KelvoCodecHost::BusyStart(uint32_t total)
{
    busy_.push_back(std::make_unique<THourCursor>(long(total)));
}

void KelvoCodecHost::BusyProgress(uint32_t done)
{
    if (!busy_.empty()) busy_.back()->Progress(long(done));
}

void KelvoCodecHost::BusyClose()
{
    if (busy_.empty()) return;
    busy_.back()->Close();
    busy_.pop_back();
}

int KelvoCodecHost::BusyStep() const { return busy_.empty() ? -1 : busy_.back()->Step(); }
