#pragma once
#include "shortterm/TriggerSettings.h"

#include <cstdint>
#include <functional>

namespace nb {

// The trigger's five states and when a recording is saved. One Step per sampling period:
//
// 1. Save check: in states 2 to 4 with recording on, a save is due when the buffers are full,
//    or in state 4 when it has lasted longer than FollowUpTime; recording goes off and save runs.
// 2. The state moves on: 0 idle (recording on) goes to 1 pending when the condition is present;
//    1 goes to 2 triggered once the condition has lasted more than AtIssueTime seconds, back to 0
//    when it is gone; 2 goes to 3 clearing when the condition is gone; 3 goes back to 2 when it
//    returns and to 4 follow-up once it has been gone more than AtIssueTime seconds; 4 returns
//    to 0 (recording on) once it has lasted more than FollowUpTime seconds. The condition is
//    asked once per step and not at all in state 4.
//
// Durations are whole seconds of the monotonic clock; the wall time of the first sight of the
// condition is kept for the protocol. Not thread-safe: the recorder's thread alone steps it.
class CStsTriggerMachine {
public:
    enum State : int { STATE_IDLE = 0, STATE_PENDING = 1, STATE_TRIGGERED = 2, STATE_CLEARING = 3, STATE_FOLLOW_UP = 4 };

    CStsTriggerMachine(int64_t nowMs, int64_t nowWall);

    // One step at nowMs (monotonic) and nowWall (seconds since 1970). condition answers whether
    // the trigger condition holds, buffersFull whether the recording buffers are full, save
    // writes the recording. Returns whether save ran.
    bool Step(int64_t nowMs, int64_t nowWall, const TriggerSettings& settings, const std::function<bool()>& condition,
              const std::function<bool()>& buffersFull, const std::function<void()>& save);

    int GetState() const { return m_state; }
    int64_t GetStateTimeMs() const { return m_stateTimeMs; }
    int64_t GetTriggerWallTime() const { return m_triggerWall; }
    bool IsRecording() const { return m_recording; }
    // Whole seconds since the last change of state (never below 0).
    uint64_t ElapsedSeconds(int64_t nowMs) const;

private:
    int m_state = STATE_IDLE;
    int64_t m_stateTimeMs;
    int64_t m_triggerMs;
    int64_t m_triggerWall;
    bool m_recording = true;
};

} // namespace nb
