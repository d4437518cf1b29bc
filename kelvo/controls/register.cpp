/*
 * Keeps one program-wide list of class names with their pages, which Register fills, skipping
 * names already there.
 */
#include "kelvo/controls/register.h"

namespace {
std::vector<TRegisteredClass>& Registry()
{
    // Built on first use, so code running during static initialisation still finds a constructed
    // list.
    static std::vector<TRegisteredClass> classes;
    return classes;
}
} // namespace

void Register()
{
    static const char* const kClasses[] = {"TBackGround", "TLabelExt", "TWebBtn", "TWebCbx",
                                           "TWebRadio",   "TWebUpDn",  "TSBarEx", "TGIFAnimate"};
    auto& reg = Registry();
    for (const char* name : kClasses) {
        bool known = false;
        for (const auto& c : reg) known = known || c.Name == name;
        if (!known) reg.push_back({name, "Additional"});
    }
}

const std::vector<TRegisteredClass>& RegisteredClasses() { return Registry(); }
