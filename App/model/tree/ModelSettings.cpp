/*
 * Answers the model's settings from whatever CAppSettings is in the service slot. While the slot
 * is empty it falls back to fixed defaults, false or empty text. Every getter looks the slot up
 * again, so installing or removing settings takes effect on the next call. TestMode first checks a
 * per-thread override that ScopedTestMode sets and restores.
 */
#include "tree/ModelSettings.h"

#include "AppSettings.h"

#include <cerrno>

namespace nb {

namespace {

// The cached ids of settings that never read a plant file.
constexpr uint16_t defaultDataBufferSize = 1000;
constexpr uint16_t defaultVisValuesStartID = 900;
constexpr uint16_t defaultVisValuesCount = 69;

const QString globalSection = QStringLiteral("global");
const QString dataSection = QStringLiteral("Data");

// What ScopedTestMode holds on this thread; -1: none.
thread_local int t_testMode = -1;

} // namespace

ServiceSlot<CAppSettings>& CModelSettings::Slot()
{
    // A function-local static is built on its first use, so the slot exists even when it is asked
    // for during other static initialisation.
    static ServiceSlot<CAppSettings> slot;
    return slot;
}

CAppSettings* CModelSettings::Installed()
{
    return Slot().get();
}

uint16_t CModelSettings::DataBufferSize()
{
    const CAppSettings* settings = Installed();
    return settings ? settings->GetDataBufferSize() : defaultDataBufferSize;
}

uint16_t CModelSettings::VisValuesStartID()
{
    const CAppSettings* settings = Installed();
    return settings ? settings->GetVisValuesStartID() : defaultVisValuesStartID;
}

uint16_t CModelSettings::VisValuesCount()
{
    const CAppSettings* settings = Installed();
    return settings ? settings->GetVisValuesCount() : defaultVisValuesCount;
}

bool CModelSettings::TestMode()
{
    // A value of 0 or 1 set by a ScopedTestMode wins; -1 falls through to the plant file.
    if (t_testMode >= 0)
        return t_testMode != 0;
    const CAppSettings* settings = Installed();
    return settings && settings->GetIniInt(QStringLiteral("TestMode"), 0, globalSection) != 0;
}

bool CModelSettings::UseStdCheck()
{
    const CAppSettings* settings = Installed();
    return settings && settings->GetIniInt(QStringLiteral("UseStdCheck"), 0, globalSection) != 0;
}

// Keeping the previous value lets scopes nest: an outer true and an inner false, then the inner
// destroyed brings back true, and the outer destroyed brings back -1.
ScopedTestMode::ScopedTestMode(bool testMode) : m_previous(t_testMode)
{
    t_testMode = testMode ? 1 : 0;
}

ScopedTestMode::~ScopedTestMode()
{
    t_testMode = m_previous;
}

QString CModelSettings::GetDataValue(const QString& key)
{
    const CAppSettings* settings = Installed();
    return settings ? settings->GetIniString(key, QString(), dataSection) : QString();
}

FileWriteResult CModelSettings::SetDataValue(const QString& key, const QString& value)
{
    CAppSettings* settings = Installed();
    return settings ? settings->WriteIniString(key, value, dataSection) : FileWriteResult::Failed(ENOENT);
}

QString CModelSettings::DataLoggingPath()
{
    const CAppSettings* settings = Installed();
    return settings ? settings->GetDataLoggingPath() : QString();
}

} // namespace nb
