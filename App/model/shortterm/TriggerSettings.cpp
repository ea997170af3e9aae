/*
 * Reads and writes the trigger block and its two description texts in the [Trigger] section of a
 * CConfig, and turns a block into the short-term storage's buffer information. ReadTriggerSettings
 * and InitStsBufferInfo both pass the block through ClampedTriggerSettings, so the sampling rate,
 * hold-back and follow-up times they hand on are at least 1. The writers fold each key's result
 * into one FileWriteResult with &= and still issue every later write after one fails.
 */
#include "shortterm/TriggerSettings.h"

#include "Config.h"

#include <algorithm>
#include <limits>

namespace nb {

namespace {

// A function-local static, so the section name is built once on first use and shared by every read
// and write.
const QString& section()
{
    static const QString name = QStringLiteral("Trigger");
    return name;
}

int32_t atLeastOne(int32_t value)
{
    // Turns 0 and negatives into 1: -5 and 0 both give 1, while 7 stays 7.
    return std::max<int32_t>(value, 1);
}

int32_t saturatedSum(int32_t a, int32_t b)
{
    // Adds in 64 bits and clamps to the int32 range, so two large times cannot wrap: 2147483000 +
    // 1000 gives 2147483647 rather than a negative span.
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

} // namespace

TriggerSettings ClampedTriggerSettings(TriggerSettings settings)
{
    settings.SamplingRate = atLeastOne(settings.SamplingRate);
    settings.HoldBackTime = atLeastOne(settings.HoldBackTime);
    // AtIssueTime is not touched here.
    settings.FollowUpTime = atLeastOne(settings.FollowUpTime);
    return settings;
}

TriggerSettings ReadTriggerSettings(const CConfig& config)
{
    // Each key's fallback is the struct's member default, for example 300 for a missing
    // HoldBackTime.
    const TriggerSettings defaults;
    TriggerSettings s;
    auto readInt = [&](const char* key, int value) { return config.GetIniInt(QLatin1String(key), value, section()); };
    s.SamplingRate = readInt("SamplingRate", defaults.SamplingRate);
    s.HoldBackTime = readInt("HoldBackTime", defaults.HoldBackTime);
    s.FollowUpTime = readInt("FollowUpTime", defaults.FollowUpTime);
    s.AtIssueTime = readInt("AtIssueTime", defaults.AtIssueTime);
    // Longer stored names are cut to kFilenameLength (260) characters.
    s.Filename = config.GetIniString(QStringLiteral("Filename"), defaults.Filename, section())
                     .left(TriggerSettings::kFilenameLength);
    // The 16-bit fields keep only the low 16 bits of the int read, so 70000 becomes 4464.
    s.DeviceNo = uint16_t(readInt("DeviceNo", defaults.DeviceNo));
    s.Operator = readInt("Operator", defaults.Operator);
    s.Mode = readInt("Mode", defaults.Mode);
    s.ID = uint16_t(readInt("ID", defaults.ID));
    s.Bitmask = uint16_t(readInt("Bitmask", defaults.Bitmask));
    s.DLValue = uint16_t(readInt("DLValue", defaults.DLValue));
    // Clamped last, so a stored 0 or negative SamplingRate comes back as 1.
    return ClampedTriggerSettings(s);
}

FileWriteResult WriteTriggerSettings(CConfig& config, const TriggerSettings& s)
{
    FileWriteResult result;
    auto writeInt = [&](const char* key, int value) { result &= config.WriteIniInt(QLatin1String(key), value, section()); };
    writeInt("SamplingRate", s.SamplingRate);
    writeInt("HoldBackTime", s.HoldBackTime);
    writeInt("FollowUpTime", s.FollowUpTime);
    writeInt("AtIssueTime", s.AtIssueTime);
    // A null text would delete the key.
    result &= config.WriteIniString(QStringLiteral("Filename"), s.Filename.isNull() ? QStringLiteral("") : s.Filename,
                                    section());
    writeInt("DeviceNo", s.DeviceNo);
    writeInt("Mode", s.Mode);
    writeInt("ID", s.ID);
    writeInt("Bitmask", s.Bitmask);
    writeInt("DLValue", s.DLValue);
    writeInt("Operator", s.Operator);
    return result;
}

TriggerDescriptions ReadTriggerDescriptions(const CConfig& config)
{
    TriggerDescriptions d;
    // A missing key gives an empty text.
    d.tool = config.GetIniString(QStringLiteral("ToolDescription"), QStringLiteral(""), section());
    d.activation = config.GetIniString(QStringLiteral("ActivationDescription"), QStringLiteral(""), section());
    return d;
}

FileWriteResult WriteTriggerDescriptions(CConfig& config, const TriggerDescriptions& d)
{
    // Null texts go out as empty strings, as in WriteTriggerSettings, so the keys are kept.
    FileWriteResult result =
        config.WriteIniString(QStringLiteral("ToolDescription"), d.tool.isNull() ? QStringLiteral("") : d.tool, section());
    result &= config.WriteIniString(QStringLiteral("ActivationDescription"),
                                    d.activation.isNull() ? QStringLiteral("") : d.activation, section());
    return result;
}

RecordingBufferInfo InitStsBufferInfo(const TriggerSettings& settings)
{
    const TriggerSettings s = ClampedTriggerSettings(settings);
    RecordingBufferInfo info;
    info.interval = s.SamplingRate;
    // With the defaults the span is 300 + 400 = 700 seconds.
    info.span = saturatedSum(s.HoldBackTime, s.FollowUpTime);
    // The whole window equals the span; the hold-back window is its part before the trigger.
    info.stsWindow = info.span;
    info.stsHoldBack = s.HoldBackTime;
    return info;
}

} // namespace nb
