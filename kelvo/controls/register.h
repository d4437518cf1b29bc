#pragma once
// Names of Kelvo's controls and the designer page they belong on.

#include <string>
#include <vector>

struct TRegisteredClass {
    std::string Name; // "TWebBtn"
    std::string Page; // "Additional"
};

// Registers the skinned controls (once; later calls change nothing).
void Register();
// Everything registered so far, in registration order.
const std::vector<TRegisteredClass>& RegisteredClasses();
