// Registration names every control and the animated view once, on the "Additional" page.
#include <gtest/gtest.h>

#include "kelvo/controls/register.h"

TEST(Register, NamesEveryControlOnce)
{
    Register();
    Register();
    std::vector<std::string> names;
    for (const auto& c : RegisteredClasses()) {
        names.push_back(c.Name);
        EXPECT_EQ(c.Page, "Additional") << c.Name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"TBackGround", "TLabelExt", "TWebBtn", "TWebCbx",
                                               "TWebRadio", "TWebUpDn", "TSBarEx", "TGIFAnimate"}));
}
