#pragma once
// The desktop side of the codec's host: numbered texts from the loaded language file and the
// clock cursor as the busy cursor. The program's main window derives from it and adds the
// report pane and the source view's frames.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/host.h"
#include "kelvo/support/lang.h"

class THourCursor;

class KelvoCodecHost : public CodecHost {
public:
    KelvoCodecHost();
    ~KelvoCodecHost() override;

    // LoadDynStr of the current language file; the texts are kept until the language changes,
    // so the pointers stay valid while the caller formats with them.
    const char* Text(int id) override;

    // Busy cursors nest (a run that writes files shows one, each write another); progress
    // goes to the innermost.
    void BusyStart(uint32_t total) override;
    void BusyProgress(uint32_t done) override;
    void BusyClose() override;
    // The clock shown by the innermost busy cursor, -1 when none runs.
    int BusyStep() const;

private:
    std::map<int, std::string> texts_;
    HLangRes textsOf_ = nullptr;
    int32_t textsLanguage_ = -1;
    std::vector<std::unique_ptr<THourCursor>> busy_;
};
