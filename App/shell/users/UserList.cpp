#include "UserList.h"

#include "Cp1252.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "LogSystem.h"
#include "ModulePath.h"
#include "TrustRule.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>

namespace nb {
namespace {
constexpr int kNameOffset = 0;
constexpr int kPasswordOffset = CUserList::NAME_SIZE;
constexpr int kBlockedOffset = kPasswordOffset + CUserList::PASSWORD_SIZE;
constexpr int kLevelOffset = kBlockedOffset + 4;
static_assert(kLevelOffset + 4 == CUserList::RECORD_SIZE);

constexpr unsigned IDS_SAVE_FAILED = 178;   // "Fehler beim Speichern der Datei."
constexpr unsigned IDS_UNKNOWN_FORMAT = 2023; // "Die Datei %s hat ein unbekanntes Format!"
constexpr unsigned IDS_SAVE_DENIED = 61732;  // "Die Datei %1 kann nicht gespeichert werden: ..."

// Texts are stored with every byte inverted; the inversion is its own inverse.
QByteArray inverted(QByteArray bytes)
{
    for (char& c : bytes)
        c = char(~static_cast<unsigned char>(c));
    return bytes;
}

QString fieldText(const QByteArray& record, int offset, int size)
{
    const QByteArray plain = inverted(record.mid(offset, size));
    const qsizetype end = plain.indexOf('\0');
    return Cp1252::decode(end < 0 ? plain : plain.left(end));
}

void putField(QByteArray& record, int offset, int size, const QString& text)
{
    QByteArray plain = Cp1252::encode(text);
    plain.resize(size, '\0');
    record.replace(offset, size, inverted(plain));
}

qint32 intAt(const QByteArray& record, int offset)
{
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
    QString dir = programDir.isEmpty() ? ModulePath::programDirectory() : programDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QFileInfo installed(dir + QStringLiteral("system.dat"));
    // An installation's file counts even where the user cannot write it: a stand-in elsewhere
    // would let any user make themselves administrator.
    if (installed.exists() || installed.isSymLink())
        return installed.filePath();
    return ModulePath::writableLocation(QStringLiteral("system.dat"), dir);
}

CUserList::CUserList(QString file) : m_file(std::move(file)) {}

CUserList::LoadResult CUserList::Load()
{
    m_records.clear();
    m_loadFailed = false;
    m_untrusted.clear();
    errno = 0;
    QFile f(m_file);
    if (!f.exists() && !QFileInfo(m_file).isSymLink())
        return LoadResult::Ok;
    if (!f.open(QIODevice::ReadOnly)) {
        m_openError = errno != 0 ? errno : EACCES;
        m_loadFailed = true;
        return LoadResult::CannotOpen;
    }
    const QString why = TrustRule::whyUntrusted(m_file);
    if (!why.isEmpty()) {
        m_untrusted = why;
        m_loadFailed = true;
        const QString line = QStringLiteral("User file %1 ignored: %2").arg(m_file, why);
        qWarning("%s", qPrintable(line));
        GetLogSystem().LogText(CLogSystem::KindWarning, 0, line);
        return LoadResult::Untrusted;
    }
    const QByteArray head = f.read(2);
    if (head.size() != 2) {
        m_loadFailed = true;
        return LoadResult::Truncated;
    }
    const quint16 count = qFromLittleEndian<quint16>(head.constData());
    for (quint16 i = 0; i < count; ++i) {
        Record r{f.read(RECORD_SIZE)};
        if (r.bytes.size() != RECORD_SIZE) {
            // The records read so far stay, but the file is not saved over.
            m_loadFailed = true;
            return LoadResult::Truncated;
        }
        m_records.push_back(std::move(r));
    }
    return LoadResult::Ok;
}

bool CUserList::Save()
{
    if (m_loadFailed || m_records.size() > 0xFFFF)
        return false;
    QByteArray data(2, '\0');
    qToLittleEndian<quint16>(quint16(m_records.size()), data.data());
    for (const Record& r : m_records)
        data += r.bytes;

    // Passwords are in the file: a new one is for its owner only. An installation's file keeps
    // the permissions its administrator gave it (every user must read it to log in), but never
    // becomes writable by others, which would also make it untrusted.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st{};
    if (::stat(QFile::encodeName(m_file).constData(), &st) == 0)
        mode = st.st_mode & 0755;
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (fchmod(f.handle(), mode) != 0) {
        f.cancelWriting();
        return false;
    }
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool CUserList::CanSave() const
{
    const QFileInfo info(m_file);
    if (info.exists() && ::access(QFile::encodeName(m_file).constData(), W_OK) != 0)
        return false;
    return ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK | X_OK) == 0;
}

void CUserList::ReportLoadError(LoadResult result) const
{
    if (result == LoadResult::CannotOpen) {
        errno = m_openError;
        ShowLastErrorText();
    } else if (result == LoadResult::Truncated) {
        ShowErrorMessage(IDS_UNKNOWN_FORMAT, QFileInfo(m_file).fileName());
    } else if (result == LoadResult::Untrusted) {
        const QString text = QStringLiteral("Die Benutzerdatei %1 wird nicht verwendet: sie oder ein Ordner darüber "
                                            "kann von anderen Benutzern als dem Systemverwalter (root) geändert werden.")
                                 .arg(m_file);
        MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
    }
}

void CUserList::ReportSaveError() const
{
    if (!CanSave())
        ShowErrorMessage(IDS_SAVE_DENIED, m_file);
    else
        ShowErrorMessage(IDS_SAVE_FAILED);
}

void CUserList::Clear()
{
    m_records.clear();
    m_loadFailed = false;
}

int CUserList::Find(const QString& name) const
{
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
    putInt(r.bytes, kLevelOffset, level);
    return true;
}

bool CUserList::Add(const QString& name, const QString& password, bool blocked, int level)
{
    const QString upper = UpperCase(password);
    if (name.isEmpty() || Exists(name) || !FitsField(name, NAME_SIZE) || !FitsField(upper, PASSWORD_SIZE)
        || m_records.size() >= 0xFFFF)
        return false;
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
    list->addItems(Names());
}

bool CUserList::SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString CUserList::UpperCase(const QString& text)
{
    QString out = text;
    // A letter whose capital the code page lacks (such as the micro sign) stays as it is.
    for (QChar& c : out) {
        const QChar upper = c.toUpper();
        if (Cp1252::fromUnicode(upper.unicode()) >= 0 || Cp1252::fromUnicode(c.unicode()) < 0)
            c = upper;
    }
    return out;
}

bool CUserList::FitsField(const QString& text, int size)
{
    if (text.size() > size || text.contains(QChar(0)))
        return false;
    return Cp1252::canEncode(text);
}

} // namespace nb
