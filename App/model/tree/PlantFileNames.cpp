/*
 * Compares the file names a plant file asks for with the paths the settings object resolved, and
 * adds warning or information entries where they differ. Four areas are checked in turn: the
 * [Trigger] log file, the alarm folder, the event-memory file and the data-logging folder. Each
 * message is a resource string filled with the paths or names involved.
 */
#include "tree/PlantFileNames.h"

#include "AppSettings.h"
#include "PlantPath.h"
#include "PlantReach.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "readers/MessageList.h"

#include <QDir>
#include <QFileInfo>

namespace nb {

namespace {

constexpr unsigned kLogFileRefusedString = 30154;
constexpr unsigned kEventMemoryFileRefusedString = 30155;
constexpr unsigned kProtocolElsewhereString = 30156;
constexpr unsigned kRecordingsElsewhereString = 30157;
constexpr unsigned kAlarmsElsewhereString = 30159;
constexpr unsigned kAlarmsBeyondOwnerString = 30160;
constexpr unsigned kNoEventMemoryString = 2350;
constexpr unsigned kEventMemoryElsewhereString = 2351;

void add(CMessageList& messages, int32_t type, unsigned id, const QStringList& args)
{
    messages.AddEntry(type, 0, FormatResString(id, args));
}

// Paths are shown with the platform's separators, so on Windows C:/Plants/A appears as
// C:\Plants\A.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

void ReportPlantFileNames(const CAppSettings& settings, CMessageList& messages)
{
    // Without the plant's folder nothing is compared and no message is added.
    const QString folder = settings.GetIniFolder();
    if (folder.isEmpty())
        return;
    const QString logFile = settings.GetIniString(QStringLiteral("LogFile"), QStringLiteral("STS.log"), QStringLiteral("Trigger"));
    const QString protocol = settings.GetStsLogFile();
    // The configured name is read only to be quoted. An empty resolved protocol path gives a
    // warning; otherwise an information entry follows when PlantPath::isElsewhere finds the path
    // apart from the plant file.
    if (protocol.isEmpty())
        add(messages, CMessageList::typeWarning, kLogFileRefusedString, {logFile});
    else if (PlantPath::isElsewhere(settings.GetIniFile(), protocol))
        add(messages, CMessageList::typeInfo, kProtocolElsewhereString,
            {shown(folder), shown(QFileInfo(protocol).absolutePath())});

    // An alarm folder given with a drive or as an absolute path is the plant owner's choice, used
    // where she may write.
    const QString alarmsValue = settings.GetIniString(QStringLiteral("Alarms"), QStringLiteral("ALARMS\\"), QStringLiteral("global"));
    const QString alarms = settings.GetAlarmPath();
    const QString namedAlarms = settings.GetNamedAlarmPath();
    // The two alarm cases exclude each other. A value inside the folder can only be reported as
    // moved. A value outside the folder is reported only when the resolved folder differs from the
    // named one, so an outside folder that is used as named gives no message.
    const bool alarmsInside = !PlantPath::inside(folder, alarmsValue).isEmpty();
    if (alarmsInside && PlantPath::isElsewhere(settings.GetIniFile(), alarms))
        add(messages, CMessageList::typeInfo, kAlarmsElsewhereString, {shown(folder), shown(alarms)});
    else if (!alarmsInside && alarms != namedAlarms)
        add(messages, CMessageList::typeWarning, kAlarmsBeyondOwnerString,
            {shown(namedAlarms), PlantReach::userName(PlantReach::ownerOf(settings.GetIniFile())), shown(alarms)});

    const QString eventMemoryFile =
        settings.GetIniString(QStringLiteral("EventMemoryFile"), QStringLiteral("EvMem.dat"), QStringLiteral("global"));
    const QString store = settings.GetEventMemoryFile();
    if (store.isEmpty())
        add(messages, CMessageList::typeWarning, kNoEventMemoryString, {eventMemoryFile});
    else if (PlantPath::inside(folder, eventMemoryFile).isEmpty())
        add(messages, CMessageList::typeWarning, kEventMemoryFileRefusedString, {eventMemoryFile, shown(store)});
    // This check is not chained to the ones above, so a name outside the folder can give both the
    // warning and this information entry.
    if (PlantPath::isElsewhere(settings.GetIniFile(), store))
        add(messages, CMessageList::typeInfo, kEventMemoryElsewhereString,
            {shown(folder), shown(QFileInfo(store).absolutePath())});

    const QString named = settings.GetNamedDataLoggingPath();
    const QString recordings = settings.GetDataLoggingPath();
    if (recordings != named)
        add(messages, CMessageList::typeInfo, kRecordingsElsewhereString, {shown(named), shown(recordings)});
}

} // namespace nb
