#include "endwatch.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Quenvar {

void EndWatch::start(int exitCode, std::chrono::milliseconds timeout)
{
    // A process that ends in time takes the sleeping thread with it.
    std::thread([exitCode, timeout] {
        std::this_thread::sleep_for(timeout);
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }).detach();
}

} // namespace Quenvar
