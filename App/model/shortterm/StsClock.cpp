/*
 * The steady clock gives elapsed milliseconds and the system clock wall seconds; System returns
 * one shared instance, made on first use.
 */
#include "shortterm/StsClock.h"

#include <chrono>

namespace nb {

int64_t StsClock::MonotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t StsClock::WallSeconds() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

StsClock& StsClock::System()
{
    static StsClock clock;
    return clock;
}

} // namespace nb
