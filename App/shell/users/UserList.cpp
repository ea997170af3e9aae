/*
 * Holds the user file in memory as raw fixed-size records, and reads, checks and writes it. The
 * file is a little-endian 16-bit count followed by that many records of name, password, blocked
 * flag and level. The two texts are zero-padded Windows-1252 with every byte inverted, and the two
 * numbers are little-endian 32-bit. Load goes through TrustRule::read and keeps the outcome
 * (m_lastLoad, m_loadFailed, m_missing and the counts) that the message texts use later; Save
 * writes only a list that was loaded whole. Lookups, login checks and edits find a user by a
 * case-insensitive name, and passwords are kept in UpperCase form.
 */
#include "UserList.h"

#include "Cp1252.h"
#include "FileWriter.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "LogSystem.h"
#include "ModulePath.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "SystemErrorText.h"
#include "TrustRule.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QtEndian>

#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>

namespace nb {
namespace {
// Record layout: the name at 0, the password right after it, then the blocked flag and the level
// at 4 bytes each; the assertion ties the sum to RECORD_SIZE.
constexpr int kNameOffset = 0;
constexpr int kPasswordOffset = CUserList::NAME_SIZE;
constexpr int kBlockedOffset = kPasswordOffset + CUserList::PASSWORD_SIZE;
constexpr int kLevelOffset = kBlockedOffset + 4;
static_assert(kLevelOffset + 4 == CUserList::RECORD_SIZE);

constexpr unsigned IDS_NO_USER_FILE = 1010;   // "Die Benutzerdatei %1 existiert nicht: ..."
constexpr unsigned IDS_CANNOT_READ = 1011;    // "Die Benutzerdatei %1 kann nicht gelesen werden: %2"
constexpr unsigned IDS_NOT_USED = 1012;       // "Die Benutzerdatei %1 wird nicht verwendet: %2"
constexpr unsigned IDS_OTHERS_MAY_WRITE = 1013;
constexpr unsigned IDS_NOT_REGULAR = 1014;
constexpr unsigned IDS_SYSTEM_FILES = 1015;
constexpr unsigned IDS_TRUNCATED = 1016;      // "... nur %2 von %3 Benutzern wurden gelesen. ..."
constexpr unsigned IDS_UNKNOWN_FORMAT = 1017; // "Die Benutzerdatei %1 hat ein unbekanntes Format: ..."
constexpr unsigned IDS_NOT_SAVED_OVER = 1018; // "Die Benutzerdatei %1 wird nicht überschrieben: %2"
constexpr unsigned IDS_SAVE_FAILED = 1019;    // "Die Benutzerdatei %1 kann nicht gespeichert werden: %2"
constexpr unsigned IDS_NOT_READ_WHOLE = 1020;
constexpr unsigned IDS_NO_FREE_USER = 1021;   // "Die Benutzerdatei %1 enthält keinen Benutzer mit freiem Zugriff: ..."
constexpr unsigned IDS_SAVE_DENIED = 61732;   // "Die Datei %1 kann nicht gespeichert werden: ..."

void showError(unsigned id, const QStringList& args)
{
    // The resource id goes along with the text to the message service.
    MessageService::instance().messageBox(FormatResString(id, args), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR, id);
}

void logLine(const QString& line)
{
    // Every log line goes both to Qt's warning output and to the program's log.
    qWarning("%s", qPrintable(line));
    GetLogSystem().LogText(CLogSystem::KindWarning, 0, line);
}

// Texts are stored with every byte inverted; the inversion is its own inverse.
QByteArray inverted(QByteArray bytes)
{
    // Example: a plain zero byte is stored as 0xFF, and 0x41 is stored as 0xBE.
    for (char& c : bytes)
        c = char(~static_cast<unsigned char>(c));
    return bytes;
}

QString fieldText(const QByteArray& record, int offset, int size)
{
    const QByteArray plain = inverted(record.mid(offset, size));
    // The text ends at the first zero after inverting; a field without one uses all size bytes.
    const qsizetype end = plain.indexOf('\0');
    return Cp1252::decode(end < 0 ? plain : plain.left(end));
}

void putField(QByteArray& record, int offset, int size, const QString& text)
{
    QByteArray plain = Cp1252::encode(text);
    // Pads with zeros up to size; a longer text would be cut, which Add prevents by calling
    // FitsField first.
    plain.resize(size, '\0');
    record.replace(offset, size, inverted(plain));
}

qint32 intAt(const QByteArray& record, int offset)
{
    // Reads and writes little-endian whatever the host's byte order.
    return qFromLittleEndian<qint32>(record.constData() + offset);
}

void putInt(QByteArray& record, int offset, qint32 value)
{
    qToLittleEndian<qint32>(value, record.data() + offset);
}
} // namespace

QString CUserList::Record::Name() const { return fieldText(bytes, kNameOffset, NAME_SIZE); }
QString CUserList::Record::Password() const { return fieldText(bytes, kPasswordOffset, PASSWORD_SIZE); }
qint32 CUserList::Record::Blocked() const { return intAt(bytes, kBlockedOffset); }
qint32 CUserList::Record::Level() const { return intAt(bytes, kLevelOffset); }

QString CUserList::DefaultFile(const QString& programDir)
{
    // The directory always ends in "/" before the file name is appended.
    QString dir = programDir.isEmpty() ? ModulePath::programDirectory() : programDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QFileInfo installed(dir + QStringLiteral("system.dat"));
    // An installation's file counts even where the user cannot write it, and without one an
    // installation has none: a stand-in elsewhere would let any user make themselves administrator.
    if (installed.exists() || installed.isSymLink() || !TrustRule::runningUserOwnsProgram())
        return installed.filePath();
    return ModulePath::writableLocation(QStringLiteral("system.dat"), dir);
}

CUserList::CUserList(QString file) : m_file(std::move(file)) {}

CUserList::LoadResult CUserList::Load()
{
    // Every earlier outcome is cleared first, so a second Load starts from nothing.
    m_records.clear();
    m_loadFailed = false;
    m_missing = false;
    m_openError = 0;
    m_announced = -1;
    m_read = 0;
    m_refusal = TrustRule::Refusal::None;
    m_untrusted.clear();
    // The lambda's result is kept in m_lastLoad for NobodyCanLogInText and ReportSaveError.
    m_lastLoad = [this] {
        const TrustRule::Contents file = TrustRule::read(m_file, MAX_FILE_SIZE);
        m_refusal = file.refusal;
        switch (file.refusal) {
        case TrustRule::Refusal::None:
            break;
        case TrustRule::Refusal::Missing:
            m_missing = true;
            // A missing file is no error: the answer is Ok with no records, and m_missing tells
            // the callers.
            return LoadResult::Ok;
        case TrustRule::Refusal::Unreadable:
            // An error number of 0 is replaced by EIO, so the message always names a cause.
            m_openError = file.error != 0 ? file.error : EIO;
            m_loadFailed = true;
            logLine(QStringLiteral("User file %1 cannot be read: %2").arg(m_file, file.why));
            return LoadResult::CannotOpen;
        case TrustRule::Refusal::TooLarge:
            m_loadFailed = true;
            logLine(QStringLiteral("User file %1 ignored: %2").arg(m_file, file.why));
            return LoadResult::TooLarge;
        // Every other refusal counts as untrusted; its reason is kept, and RefusalText picks the
        // message.
        default:
            m_untrusted = file.why;
            m_loadFailed = true;
            logLine(QStringLiteral("User file %1 ignored: %2").arg(m_file, file.why));
            return LoadResult::Untrusted;
        }
        const QByteArray& data = file.bytes;
        // With fewer than two bytes not even the count is read; m_announced stays -1, which
        // LoadErrorText reports as an unknown format.
        if (data.size() < 2) {
            m_loadFailed = true;
            return LoadResult::Truncated;
        }
        m_announced = qFromLittleEndian<quint16>(data.constData());
        // Example: a count of 3 with room for only two records keeps two, sets m_read to 2 and
        // answers Truncated. Bytes after the last announced record are ignored.
        for (int i = 0; i < m_announced; ++i) {
            const qsizetype at = 2 + qsizetype(i) * RECORD_SIZE;
            if (data.size() - at < RECORD_SIZE) {
                // The records read so far stay, but the file is not saved over.
                m_loadFailed = true;
                return LoadResult::Truncated;
            }
            m_records.push_back(Record{data.mid(at, RECORD_SIZE)});
            m_read = i + 1;
        }
        return LoadResult::Ok;
    }();
    return m_lastLoad;
}

bool CUserList::Save()
{
    m_saveError = 0;
    // A partly read or refused file is never written over, and the count field holds at most
    // 0xFFFF records.
    if (m_loadFailed || m_records.size() > 0xFFFF)
        return false;
    QByteArray data(2, '\0');
    qToLittleEndian<quint16>(quint16(m_records.size()), data.data());
    for (const Record& r : m_records)
        data += r.bytes;

    // Passwords are in the file: a new one is for its owner only. An installation's file keeps
    // the permissions its administrator gave it (every user must read it to log in), but never
    // becomes writable by others, which would also make it untrusted.
    FileWriter::Options options;
    options.readerLimit = MAX_FILE_SIZE;
    options.newMode = S_IRUSR | S_IWUSR;
    options.ownerOnlyWritable = true;
    const FileWriteResult written = FileWriter::replace(m_file, data, options);
    if (!written)
        m_saveError = written.Error() != 0 ? written.Error() : EIO;
    return written.Written();
}

bool CUserList::CanSave() const
{
    const QFileInfo info(m_file);
    // An existing file must be writable, and its folder must be writable and searchable.
    if (info.exists() && ::access(QFile::encodeName(m_file).constData(), W_OK) != 0)
        return false;
    return ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) == 0;
}

QString CUserList::RefusalText() const
{
    switch (m_refusal) {
    case TrustRule::Refusal::NotRegular:
        return LoadResString(IDS_NOT_REGULAR);
    case TrustRule::Refusal::SystemFiles:
        return LoadResString(IDS_SYSTEM_FILES);
    default:
        // Any other refusal reads as the file being writable by others.
        return LoadResString(IDS_OTHERS_MAY_WRITE);
    }
}

QString CUserList::MissingText() const
{
    return FormatResString(IDS_NO_USER_FILE, {m_file});
}

QString CUserList::LoadErrorText(LoadResult result) const
{
    switch (result) {
    case LoadResult::Ok:
        break;
    case LoadResult::CannotOpen:
        return FormatResString(IDS_CANNOT_READ, {m_file, SystemErrorText(m_openError)});
    case LoadResult::Truncated:
        // m_announced is -1 only when the count itself was missing.
        if (m_announced >= 0)
            return FormatResString(IDS_TRUNCATED, {m_file, QString::number(m_read), QString::number(m_announced)});
        return FormatResString(IDS_UNKNOWN_FORMAT, {m_file});
    case LoadResult::TooLarge:
        return FormatResString(IDS_UNKNOWN_FORMAT, {m_file});
    case LoadResult::Untrusted:
        return FormatResString(IDS_NOT_USED, {m_file, RefusalText()});
    }
    // Ok gives an empty text.
    return QString();
}

void CUserList::ReportLoadError(LoadResult result) const
{
    unsigned id = 0;
    switch (result) {
    case LoadResult::Ok:
        return;
    case LoadResult::CannotOpen:
        id = IDS_CANNOT_READ;
        break;
    case LoadResult::Truncated:
        // The same split as in LoadErrorText, so the id matches the text shown.
        id = m_announced >= 0 ? IDS_TRUNCATED : IDS_UNKNOWN_FORMAT;
        break;
    case LoadResult::TooLarge:
        id = IDS_UNKNOWN_FORMAT;
        break;
    case LoadResult::Untrusted:
        id = IDS_NOT_USED;
        break;
    }
    MessageService::instance().messageBox(LoadErrorText(result), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR, id);
}

bool CUserList::HasFreeUser() const
{
    // As the login takes them: not blocked, and of a level that is no answer of its own.
    for (const Record& r : m_records)
        if (r.Blocked() == 0 && r.Level() >= 0)
            return true;
    return false;
}

QString CUserList::NobodyCanLogInText() const
{
    // A missing file explains itself first, then a failed load; only a list that loaded gets the
    // no-free-user text.
    if (m_missing)
        return MissingText();
    if (m_lastLoad != LoadResult::Ok)
        return LoadErrorText(m_lastLoad);
    return FormatResString(IDS_NO_FREE_USER, {m_file});
}

void CUserList::ReportSaveError() const
{
    // Three causes in order: a failed load, which is never saved over, then a file or folder
    // without write access, then the writer's own error.
    if (m_loadFailed) {
        QString why;
        if (m_lastLoad == LoadResult::CannotOpen)
            why = SystemErrorText(m_openError);
        else if (m_lastLoad == LoadResult::Untrusted)
            why = RefusalText();
        else
            why = LoadResString(IDS_NOT_READ_WHOLE);
        showError(IDS_NOT_SAVED_OVER, {m_file, why});
    } else if (!CanSave()) {
        ShowErrorMessage(IDS_SAVE_DENIED, m_file);
    } else {
        showError(IDS_SAVE_FAILED, {m_file, SystemErrorText(m_saveError != 0 ? m_saveError : EIO)});
    }
}

void CUserList::Clear()
{
    // Clearing also lifts the load failure, so Save may then write the empty list.
    m_records.clear();
    m_loadFailed = false;
    m_lastLoad = LoadResult::Ok;
}

int CUserList::Find(const QString& name) const
{
    // A linear, case-insensitive search; the first match wins.
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (SameName(m_records[i].Name(), name))
            return int(i);
    return -1;
}

bool CUserList::GetUser(const QString& name, bool& blocked, int& level) const
{
    const int i = Find(name);
    if (i < 0)
        return false;
    blocked = m_records[std::size_t(i)].Blocked() != 0;
    level = m_records[std::size_t(i)].Level();
    return true;
}

bool CUserList::SetUserRights(const QString& name, bool blocked, int level)
{
    const int i = Find(name);
    if (i < 0)
        return false;
    Record& r = m_records[std::size_t(i)];
    // A stored blocked value other than 1 stays as it is while it still means blocked.
    if ((r.Blocked() != 0) != blocked)
        putInt(r.bytes, kBlockedOffset, blocked ? 1 : 0);
    // The level is written as given.
    putInt(r.bytes, kLevelOffset, level);
    return true;
}

bool CUserList::Add(const QString& name, const QString& password, bool blocked, int level)
{
    // The password is stored upper-cased whatever the caller passes, the same form the dialogs
    // hand to CheckLogin.
    const QString upper = UpperCase(password);
    // The last limit keeps the count within the file's 16-bit field, the same bound Save checks.
    if (name.isEmpty() || Exists(name) || !FitsField(name, NAME_SIZE) || !FitsField(upper, PASSWORD_SIZE)
        || m_records.size() >= 0xFFFF)
        return false;
    // A zeroed record, then each field written; putField pads and inverts the texts.
    Record r{QByteArray(RECORD_SIZE, '\0')};
    putField(r.bytes, kNameOffset, NAME_SIZE, name);
    putField(r.bytes, kPasswordOffset, PASSWORD_SIZE, upper);
    putInt(r.bytes, kBlockedOffset, blocked ? 1 : 0);
    putInt(r.bytes, kLevelOffset, level);
    m_records.push_back(std::move(r));
    return true;
}

bool CUserList::Remove(const QString& name)
{
    const int i = Find(name);
    if (i < 0)
        return false;
    m_records.erase(m_records.begin() + i);
    return true;
}

bool CUserList::HasFreeAdministrator() const
{
    // An administrator is level 0 and not blocked; any stored blocked value other than 0 counts as
    // blocked.
    for (const Record& r : m_records)
        if (r.Level() == 0 && r.Blocked() == 0)
            return true;
    return false;
}

int CUserList::CheckLogin(const QString& name, const QString& password) const
{
    const int i = Find(name);
    if (i < 0)
        return LOGIN_UNKNOWN;
    const Record& r = m_records[std::size_t(i)];
    // Passwords are compared ignoring case, like names.
    if (!SameName(r.Password(), password))
        return LOGIN_UNKNOWN;
    // A negative level would pass every check and collide with the answers above: no access.
    if (r.Blocked() != 0 || r.Level() < 0)
        return LOGIN_BLOCKED;
    return r.Level();
}

QStringList CUserList::Names() const
{
    QStringList names;
    for (const Record& r : m_records)
        names << r.Name();
    return names;
}

void CUserList::FillListBox(QListWidget* list) const
{
    list->clear();
    // The entries follow record order.
    list->addItems(Names());
}

bool CUserList::SameName(const QString& a, const QString& b)
{
    // Case folding is Qt's: "ä" and "Ä" match.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString CUserList::UpperCase(const QString& text)
{
    QString out = text;
    // A letter whose capital the code page lacks (such as the micro sign) stays as it is.
    for (QChar& c : out) {
        // Example: "ÿ" becomes "Ÿ", which the code page also holds; a character the code page
        // lacks is upper-cased regardless.
        const QChar upper = c.toUpper();
        if (Cp1252::fromUnicode(upper.unicode()) >= 0 || Cp1252::fromUnicode(c.unicode()) < 0)
            c = upper;
    }
    return out;
}

bool CUserList::FitsField(const QString& text, int size)
{
    // size counts UTF-16 units, and each Windows-1252 character is one unit and one byte, so a
    // text that also encodes fills at most size bytes. A zero is refused because it would end the
    // field early.
    if (text.size() > size || text.contains(QChar(0)))
        return false;
    return Cp1252::canEncode(text);
}

} // namespace nb
