/*
 * Steps a five-state trigger cycle on a monotonic clock: idle, pending, triggered, clearing,
 * follow-up, then idle again. Time in a state is counted in whole seconds from its entry. The
 * caller supplies the condition, a buffers-full test and the save. The save runs at most once per
 * cycle, when the follow-up time runs out or the buffers fill, and the cycle re-arms it on
 * returning to idle.
 */
#include "shortterm/StsTriggerMachine.h"

namespace nb {

namespace {

// A negative setting compared unsigned is never exceeded.
bool exceeds(uint64_t elapsed, int32_t limit)
{
    // −1 becomes 4294967295 seconds.
    return elapsed > uint64_t(uint32_t(limit));
}

} // namespace

CStsTriggerMachine::CStsTriggerMachine(int64_t nowMs, int64_t nowWall)
    : m_stateTimeMs(nowMs), m_triggerMs(nowMs), m_triggerWall(nowWall)
{
}

uint64_t CStsTriggerMachine::ElapsedSeconds(int64_t nowMs) const
{
    // A clock behind the state's time counts as 0; whole seconds are truncated, so 2999 ms is 2.
    // Because exceeds is strict, a limit of 2 needs at least 3000 ms.
    return nowMs > m_stateTimeMs ? uint64_t(nowMs - m_stateTimeMs) / 1000u : 0u;
}

bool CStsTriggerMachine::Step(int64_t nowMs, int64_t nowWall, const TriggerSettings& settings,
                              const std::function<bool()>& condition, const std::function<bool()>& buffersFull,
                              const std::function<void()>& save)
{
    const uint64_t elapsed = ElapsedSeconds(nowMs);
    bool saved = false;
    // Checked before the transitions, with the time of the state as it stood; clearing the flag
    // keeps a second save from running until idle re-arms it.
    if (m_state >= STATE_TRIGGERED && m_recording) {
        const bool followUpOver = m_state == STATE_FOLLOW_UP && exceeds(elapsed, settings.FollowUpTime);
        if (followUpOver || buffersFull()) {
            m_recording = false;
            save();
            saved = true;
        }
    }

    auto enter = [&](int state) {
        m_state = state;
        m_stateTimeMs = nowMs;
    };
    switch (m_state) {
    case STATE_IDLE:
        m_recording = true;
        if (condition()) {
            enter(STATE_PENDING);
            // These times become the protocol row's event time.
            m_triggerMs = nowMs;
            m_triggerWall = nowWall;
        }
        break;
    case STATE_PENDING:
        if (!condition())
            m_state = STATE_IDLE; // the time of the state stays
        else if (exceeds(elapsed, settings.AtIssueTime))
            enter(STATE_TRIGGERED);
        break;
    case STATE_TRIGGERED:
        if (!condition())
            enter(STATE_CLEARING);
        break;
    case STATE_CLEARING:
        if (condition())
            enter(STATE_TRIGGERED);
        else if (exceeds(elapsed, settings.AtIssueTime))
            enter(STATE_FOLLOW_UP);
        break;
    case STATE_FOLLOW_UP:
        // When this holds, the save above has already run in the same step, so the cycle ends with
        // the file written.
        if (exceeds(elapsed, settings.FollowUpTime)) {
            enter(STATE_IDLE);
            m_recording = true;
        }
        break;
    default:
        enter(STATE_IDLE);
        break;
    }
    return saved;
}

} // namespace nb
