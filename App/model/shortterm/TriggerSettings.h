#pragma once
#include "FileWriteResult.h"
#include "recording/RecordingBufferInfo.h"

#include <QString>

#include <cstdint>

namespace nb {

class CConfig;

// The settings of the short-term storage's trigger, section [Trigger] of the plant file.
// Mode 0 (error bits): all bits of Bitmask set in the word. Mode 1 (limit): the value's display
// value above DLValue. Mode 2 (operator): the word compared with Bitmask by Operator.
struct TriggerSettings {
    enum : int { MODE_ERROR_BITS = 0, MODE_LIMIT = 1, MODE_OPERATOR = 2 };
    enum : int { OP_AND = 0, OP_LESS = 1, OP_LESS_EQUAL = 2, OP_GREATER = 3, OP_GREATER_EQUAL = 4, OP_EQUAL = 5 };
    static constexpr int kFilenameLength = 260;

    int32_t SamplingRate = 1;  // seconds between two samples
    int32_t HoldBackTime = 300; // seconds kept before the trigger
    int32_t FollowUpTime = 400; // seconds after it, and the absence needed before the save
    int32_t AtIssueTime = 3;   // seconds a change of the condition must persist
    QString Filename = QStringLiteral("result_%d_%m_%y_%H_%M.llo");
    uint16_t DeviceNo = 0;
    int32_t Operator = 0;
    int32_t Mode = 0;
    uint16_t ID = 0;
    uint16_t Bitmask = 0;
    uint16_t DLValue = 0;

    bool operator==(const TriggerSettings&) const = default;
};

// The two texts the protocol shows for the trigger.
struct TriggerDescriptions {
    QString tool;       // ToolDescription
    QString activation; // ActivationDescription
};

// The section's keys into a block; defaults for what is missing. Rates and times of 0 or below
// come back as 1, so no recorder thread can spin on them.
TriggerSettings ReadTriggerSettings(const CConfig& config);
// Writes the eleven keys in decimal; the first failed write and its reason.
FileWriteResult WriteTriggerSettings(CConfig& config, const TriggerSettings& settings);
TriggerDescriptions ReadTriggerDescriptions(const CConfig& config);
FileWriteResult WriteTriggerDescriptions(CConfig& config, const TriggerDescriptions& descriptions);

// The block with its rates and times made at least 1.
TriggerSettings ClampedTriggerSettings(TriggerSettings settings);

// The buffer information of the short-term storage for these settings: interval, span, the
// whole window and the hold-back window.
RecordingBufferInfo InitStsBufferInfo(const TriggerSettings& settings);

} // namespace nb
