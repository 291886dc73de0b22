#pragma once

#include <chrono>

namespace Quenvar {

// Ends the process with exitCode when taking the windows down lasts longer than timeout. The web
// engine waits for its own threads, and one of them may be blocked on a file that a page reads;
// by then the page is deleted and nothing is left to lose.
class EndWatch
{
public:
    static void start(int exitCode,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
};

} // namespace Quenvar
