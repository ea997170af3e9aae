#include "alarms/AlarmFiles.h"

#include "AppSettings.h"
#include "ContentArchive.h"
#include "FileErrors.h"
#include "Date.h"
#include "FileGate.h"
#include "FileWriter.h"
#include "HeldFolder.h"
#include "LogSystem.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "PlantReach.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"
#include "TemplateText.h"
#include "alarms/AlarmFile.h"
#include "alarms/AlarmItem.h"
#include "alarms/AlarmItemTxt.h"
#include "alarms/AlarmSource.h"
#include "alarms/NamedFile.h"
#include "tree/ModelSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {

constexpr unsigned kCannotCreateString = 143; // "Die Datei kann nicht angelegt und zum Schreiben geöffnet werden !"
constexpr unsigned kSaveErrorString = 178;    // "Fehler beim Speichern der Datei."
constexpr unsigned kOpenErrorString = 179;    // "Fehler beim Öffnen des Dokuments."
constexpr unsigned kBadFormatString = 61728;  // "Unerwartetes Dateiformat."
constexpr unsigned kNewerVersionString = 2050;
constexpr unsigned kNoAlarmFileString = 2380;  // "Die Datei %1 ist keine Alarmdatei. ..."

std::function<int64_t()>& clockSlot()
{
    static std::function<int64_t()> clock;
    return clock;
}

AlarmFileReporter& reporterSlot()
{
    static AlarmFileReporter reporter;
    return reporter;
}

void report(const QString& path, const CException& exception, bool saving, unsigned defaultPromptId)
{
    const AlarmFileReporter& reporter = reporterSlot();
    if (reporter)
        reporter(path, exception, saving, defaultPromptId);
    else
        ReportFileException(path, exception, saving, defaultPromptId);
}

void logWarning(const QString& text)
{
    GetLogSystem().LogText(CLogSystem::KindWarning, 1, text);
}

std::tm localDate(int64_t time)
{
    const std::time_t t = std::time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// Every month counted as 31 days.
int64_t countedDay(int64_t time)
{
    const std::tm d = localDate(time);
    return (int64_t(d.tm_year + 1900) * 12 + (d.tm_mon + 1)) * 31 + d.tm_mday;
}

// Whether the open file is empty or starts with the header's text: only then may the program
// write, restart or delete it as one of its alarm files. The alarm folder comes from the plant
// file; a file of another kind that bears a day's name there stays as it is. Leaves the file at 0.
bool startsAsAlarmFile(QFile& file)
{
    if (file.size() == 0)
        return true;
    const QByteArray title(CAlarmFileHeader::title, sizeof CAlarmFileHeader::title);
    const bool alarmFile = file.seek(0) && file.read(title.size()) == title;
    return file.seek(0) && alarmFile;
}

// The clean-up deletes a day's name only where a plain alarm file stands: a link there is left,
// whoever made it (deleting it would not reach the file it leads to anyway).
bool isAlarmFile(const QFileInfo& info)
{
    if (info.isSymLink() || !info.isFile())
        return false;
    FileGate::File gated = FileGate::open(info.filePath(), FileGate::defaultLimit, FileGate::NoFollow);
    if (!gated.isOpen())
        return false;
    const QByteArray title(CAlarmFileHeader::title, sizeof CAlarmFileHeader::title);
    QByteArray head(title.size(), '\0');
    const int64_t n = gated.read(head.data(), head.size());
    return n == 0 || (n == head.size() && head == title);
}

// The day files the user was told are no alarm files. Every alarm of such a day is lost, and
// one box says so, not one box per alarm.
QSet<QString>& toldNoAlarmFile()
{
    static QSet<QString> told;
    return told;
}

enum class Opened { Yes, Failed, NoAlarmFile };

// The owner of the plant whose alarm folder this is: the running user's own uid on her own
// plant or without one, noOwner when the plant file cannot be reached.
uid_t plantOwner()
{
    const CAppSettings* settings = CModelSettings::Installed();
    if (!settings || settings->GetIniFile().isEmpty())
        return ::geteuid();
    return PlantReach::ownerOf(settings->GetIniFile());
}

// Opens a day's file for reading and writing through the writer, under the rules of every file
// the program writes (a link of the user or root is followed, any other refused; inside the
// plant's folder through the folder held since the open), creating it and the alarm folder when
// asked. The file is judged on the descriptor opened, so nothing swapped in at the name since is
// written. What is made in another user's folder becomes hers (the writer's rule). Why it failed goes to
// error and, for another user's link, link.
Opened openForWriting(NamedFile& file, bool create = true, int* error = nullptr, QString* link = nullptr)
{
    const QString path = file.fileName();
    int failure = 0;
    QString refusedLink;
    const auto failed = [&](int why) {
        if (error)
            *error = why;
        if (link)
            *link = refusedLink;
        logWarning(QStringLiteral("%1 cannot be opened: %2").arg(path, SystemErrorText(why, refusedLink)));
        return Opened::Failed;
    };
    FileWriter::Options options;
    options.makeFolders = create;
    const int fd = FileWriter::openForUpdate(path, create ? O_CREAT : 0, options, &failure, &refusedLink);
    if (fd < 0)
        return failed(failure);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        logWarning(QStringLiteral("%1 is no alarm file; left as it is").arg(path));
        return Opened::NoAlarmFile;
    }
    if (!file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(EIO);
    }
    if (!startsAsAlarmFile(file)) {
        file.close();
        logWarning(QStringLiteral("%1 is no alarm file; left as it is").arg(path));
        return Opened::NoAlarmFile;
    }
    toldNoAlarmFile().remove(path);
    return Opened::Yes;
}

void tellNoAlarmFile(const QString& path)
{
    if (toldNoAlarmFile().contains(path))
        return;
    toldNoAlarmFile().insert(path);
    MessageService::instance().messageBox(
        FormatResString(kNoAlarmFileString, {QDir::toNativeSeparators(path)}),
        QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION, kNoAlarmFileString);
}

[[noreturn]] void throwFileError(const QFile& file)
{
    throw CFileException(file.error() == QFileDevice::ResourceError ? CFileException::diskFull
                                                                      : CFileException::genericException,
                         file.fileName());
}

// Header update, then the record at the end of the file: its offset, 0 after a failure
// (reported).
int64_t appendRecord(QFile& file, const CAlarmItem& item)
{
    try {
        UpdateAlarmFileHeader(file, file.size() < CAlarmFileHeader::size, 1);
        if (!file.seek(file.size()))
            throwFileError(file);
    } catch (const CException& e) {
        report(file.fileName(), e, true, kSaveErrorString);
        return 0;
    }
    const int64_t offset = file.pos();
    if (WriteAlarmRecord(file, item))
        return offset;
    // Part of a record would hide every later record from the readers.
    file.resize(offset);
    return 0;
}

// The bytes of the class record that starts every record: the new-class tag, the schema, the
// name's length and the name.
int64_t classRecordSize(const CAlarmItem& item)
{
    return 6 + int64_t(std::strlen(item.GetRuntimeClass()->ClassName()));
}

} // namespace

QString GetAlarmFolder()
{
    const CAppSettings* settings = CModelSettings::Installed();
    return settings ? settings->GetAlarmPath() : QString();
}

QString AlarmFilePath(const QString& fileName)
{
    const QString folder = GetAlarmFolder();
    return folder.isEmpty() ? QString() : folder + fileName;
}

QString AlarmFileName(int64_t time)
{
    return QStringLiteral("%1.alm").arg(localDate(time).tm_mday, 2, 10, QLatin1Char('0'));
}

QString TodaysAlarmFileName()
{
    return AlarmFileName(AlarmNow());
}

int64_t AlarmNow()
{
    const auto& clock = clockSlot();
    return clock ? clock() : int64_t(std::time(nullptr));
}

ScopedAlarmClock::ScopedAlarmClock(std::function<int64_t()> clock)
    : m_previous(std::exchange(clockSlot(), std::move(clock)))
{
}

ScopedAlarmClock::~ScopedAlarmClock()
{
    clockSlot() = std::move(m_previous);
}

ScopedAlarmFileReporter::ScopedAlarmFileReporter(AlarmFileReporter reporter)
    : m_previous(std::exchange(reporterSlot(), std::move(reporter)))
{
}

ScopedAlarmFileReporter::~ScopedAlarmFileReporter()
{
    reporterSlot() = std::move(m_previous);
}

void ReportFileException(const QString& path, const CException& exception, bool /*saving*/, unsigned defaultPromptId)
{
    MessageService::instance().messageBox(FileExceptionPrompt(path, exception, defaultPromptId),
                                          QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

QString FileExceptionPrompt(const QString& path, const CException& exception, unsigned defaultPromptId)
{
    unsigned promptId = defaultPromptId;
    if (const auto* archiveError = dynamic_cast<const CArchiveException*>(&exception)) {
        if (archiveError->IsBadFormat())
            promptId = kBadFormatString;
        else if (archiveError->Cause() == CArchiveException::newerVersion)
            promptId = kNewerVersionString;
    }
    const QString prompt = FormatResString(promptId, {QDir::toNativeSeparators(path)});
    const QString text = CTemplateText().ExpandTemplateVariables(prompt);
    // Another user's link that refused the path is named after what failed.
    const auto* fileError = dynamic_cast<const CFileException*>(&exception);
    if (fileError && !fileError->Link().isEmpty())
        return text + QStringLiteral("\n\n")
            + SystemErrorText(fileError->OsError() == kSecondName ? kSecondName : ELOOP, fileError->Link());
    return text;
}

bool IsAlarmHeaderCurrent(int64_t now, int64_t headerTime)
{
    const int64_t difference = countedDay(now) - countedDay(headerTime);
    return difference >= -30 && difference <= 30;
}

bool ReadAlarmFileHeader(QFile& file, CAlarmFileHeader* header)
{
    if (!file.seek(0))
        return false;
    const QByteArray bytes = file.read(CAlarmFileHeader::size);
    if (bytes.size() != CAlarmFileHeader::size)
        return false;
    if (header)
        header->FromBytes(bytes);
    return true;
}

uint32_t UpdateAlarmFileHeader(QFile& file, bool create, uint32_t added)
{
    const int64_t now = AlarmNow();
    CAlarmFileHeader header;
    // A file too short for its header is taken as new.
    if (create || !ReadAlarmFileHeader(file, &header)) {
        if (file.size() != 0 && !file.resize(0))
            throwFileError(file);
        header = CAlarmFileHeader::Create(now);
    }
    uint32_t count = 0;
    if (IsAlarmHeaderCurrent(now, header.GetHeaderTime())) {
        count = header.GetRecordCount() + added;
    } else {
        // The same day of an earlier month: the file starts again.
        count = added;
        header.Restart(now);
        if (!file.resize(0))
            throwFileError(file);
    }
    header.SetRecordCount(count);
    if (!file.seek(0) || file.write(header.Bytes()) != CAlarmFileHeader::size || !file.flush())
        throwFileError(file);
    return count;
}

bool CreateTodaysAlarmFile()
{
    const QString path = AlarmFilePath(TodaysAlarmFileName());
    if (path.isEmpty())
        return false;
    NamedFile file(path);
    if (openForWriting(file) != Opened::Yes)
        return false;
    try {
        UpdateAlarmFileHeader(file, file.size() < CAlarmFileHeader::size, 0);
    } catch (const CException& e) {
        report(path, e, true, kSaveErrorString);
        return false;
    }
    return true;
}

AlarmRecordRef AppendAlarmCome(const CAlarmSource& value, const QString& userName)
{
    const QString path = AlarmFilePath(TodaysAlarmFileName());
    NamedFile file(path);
    const Opened opened = path.isEmpty() ? Opened::Failed : openForWriting(file);
    if (opened != Opened::Yes) {
        logWarning(QStringLiteral("Alarm %1 not written: %2 cannot be opened").arg(value.GetAlarmNumber()).arg(path));
        if (opened == Opened::NoAlarmFile)
            tellNoAlarmFile(path);
        return {};
    }
    const CAlarmItem item(value.GetAlarmNumber(), value.GetAlarmText(), AlarmNow(), userName);
    AlarmRecordRef written;
    written.offset = appendRecord(file, item);
    if (written.offset == 0)
        return {};
    written.path = path;
    struct stat st{};
    if (::fstat(file.handle(), &st) == 0) {
        written.device = uint64_t(st.st_dev);
        written.inode = uint64_t(st.st_ino);
    }
    written.number = item.GetNumber();
    written.comeTime = item.GetComeTime();
    return written;
}

void MarkAlarmGone(const AlarmRecordRef& record)
{
    if (!record.IsWritten())
        return;
    NamedFile file(record.path);
    if (openForWriting(file, false) != Opened::Yes)
        return;
    struct stat st{};
    if (::fstat(file.handle(), &st) != 0 || uint64_t(st.st_dev) != record.device || uint64_t(st.st_ino) != record.inode) {
        logWarning(QStringLiteral("Alarm %1: %2 is no longer the file its come record went to; no gone mark")
                       .arg(record.number)
                       .arg(record.path));
        return;
    }
    // No record starts inside the header or at the end of the file (restarted since).
    if (record.offset < CAlarmFileHeader::size || record.offset >= file.size() || !file.seek(record.offset))
        return;
    std::unique_ptr<CAlarmItem> item;
    if (!ReadAlarmRecord(file, item))
        return;
    // The file of a day is restarted a month later: only the come record of this alarm is marked.
    if (item->GetRuntimeClass() != CAlarmItem::StaticRuntimeClass() || item->IsGone()
        || item->GetNumber() != record.number || item->GetComeTime() != int64_t(int32_t(record.comeTime))) {
        logWarning(QStringLiteral("Alarm %1: the record at %2 of %3 is not its come record; no gone mark")
                       .arg(record.number)
                       .arg(record.offset)
                       .arg(record.path));
        return;
    }
    item->SetGone(AlarmNow());
    // Only the gone flag and the gone time change, right behind the class record.
    char fields[6];
    qToLittleEndian<uint16_t>(uint16_t(item->IsGone()), fields);
    qToLittleEndian<uint32_t>(uint32_t(item->GetGoneTime()), fields + 2);
    if (!file.seek(record.offset + classRecordSize(*item)) || file.write(fields, sizeof fields) != qint64(sizeof fields)
        || !file.flush()) {
        report(record.path, CFileException(CFileException::genericException, record.path), true, kSaveErrorString);
    }
}

int64_t AppendManualAlarm(const QString& text, const QString& userName, const QString& fileName)
{
    const QString name = fileName.isEmpty() ? TodaysAlarmFileName() : fileName;
    const QString path = AlarmFilePath(name);
    NamedFile file(path);
    int error = 0;
    QString link;
    if (path.isEmpty() || openForWriting(file, true, &error, &link) != Opened::Yes) {
        // The reason, and the link that refused the path, are named with the file.
        QString text = LoadResString(kCannotCreateString);
        if (error != 0)
            text += QStringLiteral("\n\n") + FileErrorText(QDir::toNativeSeparators(path), error, link);
        MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONERROR,
                                              kCannotCreateString);
        return 0;
    }
    const CAlarmItemTxt item(0, text, AlarmNow(), userName);
    return appendRecord(file, item);
}

bool ReadAlarmRecord(QFile& file, std::unique_ptr<CAlarmItem>& item)
{
    item.reset();
    try {
        CContentArchive ar(&file, CArchive::load, CArchive::defaultBufferSize);
        CObject* object = ar.ReadObject(CAlarmItem::StaticRuntimeClass());
        item.reset(static_cast<CAlarmItem*>(object));
        // Leaves the file right behind the record.
        ar.Close();
        if (!item)
            throw CArchiveException(CArchiveException::badClass, file.fileName());
        return true;
    } catch (const CException& e) {
        item.reset();
        report(file.fileName(), e, false, kOpenErrorString);
        return false;
    }
}

bool WriteAlarmRecord(QFile& file, const CAlarmItem& item)
{
    try {
        CContentArchive ar(&file, CArchive::store, CArchive::defaultBufferSize);
        ar.WriteObject(&item);
        ar.Close();
        if (!file.flush())
            throwFileError(file);
        return true;
    } catch (const CException& e) {
        report(file.fileName(), e, true, kSaveErrorString);
        return false;
    }
}

bool FillAlarmEntryList(const QString& fileName, std::vector<std::unique_ptr<CAlarmItem>>& items)
{
    items.clear();
    CAlarmFile file;
    if (!file.OpenForReading(fileName))
        return false;
    const uint32_t count = file.GetHeader().GetRecordCount();
    for (uint32_t i = 0; i < count && !file.AtEnd(); ++i) {
        std::unique_ptr<CAlarmItem> item;
        if (!file.ReadNextRecord(item))
            break;
        items.push_back(std::move(item));
    }
    return true;
}

int SelectTodaysAlarmFile(const QStringList& fileNames)
{
    const QString today = TodaysAlarmFileName();
    for (qsizetype i = 0; i < fileNames.size(); ++i) {
        if (fileNames.at(i).compare(today, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int64_t GetAlarmFileTime(const QString& fileName)
{
    CAlarmFile file;
    if (!file.OpenForReading(fileName))
        return AlarmNow();
    return file.GetHeader().GetHeaderTime();
}

int DeleteStaleAlarmFiles()
{
    const QString folder = GetAlarmFolder();
    if (folder.isEmpty())
        return 0;
    const std::tm today = localDate(AlarmNow());
    CDate cutoff(today.tm_mon + 1, today.tm_mday, today.tm_year + 1900);
    cutoff.AddMonths(-1).AddDays(1);

    const uid_t owner = plantOwner();
    int deleted = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        if (!info.fileName().endsWith(QLatin1String(".alm"), Qt::CaseInsensitive) || !isAlarmFile(info))
            continue;
        CAlarmFile file;
        if (!file.OpenForReading(info.fileName()))
            continue;
        const std::tm written = localDate(file.GetHeader().GetHeaderTime());
        file.Close();
        const CDate date(written.tm_mon + 1, written.tm_mday, written.tm_year + 1900);
        if (!date.IsBefore(cutoff))
            continue;
        // A file that cannot be deleted must not stop the plant from opening.
        const HeldFolder::Parent parent = HeldFolder::parentOf(info.filePath());
        const QByteArray name = QFile::encodeName(parent.name);
        struct stat st{};
        // On another owner's plant, only what she could delete herself.
        const bool mayDelete = parent.ok()
            && (owner == ::geteuid()
                || (::fstatat(parent.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                    && PlantReach::mayRemove(owner, parent.fd, st)));
        if (mayDelete && ::unlinkat(parent.fd, name.constData(), 0) == 0)
            ++deleted;
        else
            logWarning(QStringLiteral("Stale alarm file %1 cannot be deleted").arg(info.filePath()));
    }
    return deleted;
}

} // namespace nb
