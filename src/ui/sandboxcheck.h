#pragma once

#include <QString>

namespace Quenvar {

// Tells, without starting it, whether the web view's engine will refuse to start: as root it
// does unless its sandbox is off, and it then takes the whole program with it.
class SandboxCheck
{
public:
    // Empty when the web view can start; otherwise why not and what to do about it.
    static QString refusal();
};

} // namespace Quenvar
