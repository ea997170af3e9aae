#include "SerialPortMap.h"

#include "RegistryStore.h"

#include <QFileInfo>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {

// The values of the key that name the port.
std::vector<QString> devicesOf(const QString& port)
{
    std::vector<RegValue> values;
    std::vector<QString> devices;
    if (RegistryStore::enumValues(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, values) != ERROR_SUCCESS)
        return devices;
    for (const RegValue& v : values) {
        if (v.isStringType() && !v.name.isEmpty() && v.text().trimmed().compare(port, Qt::CaseInsensitive) == 0)
            devices.push_back(v.name);
    }
    return devices;
}

// A small file of /proc, whole; nullopt with errno set when it cannot be read.
std::optional<QByteArray> readProcFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, n);
        if (text.size() > 64 * 1024)
            break;
    }
    ::close(fd);
    return text;
}

struct ProcessStat {
    char state = '?';
    quint64 startTicks = 0;
};

// State (field 3) and start time (field 22) of /proc/<pid>/stat. The name in field 2 may hold
// spaces and parentheses, so the fields are counted from its last ')'.
std::optional<ProcessStat> parseStat(const QByteArray& text)
{
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20 || fields.at(0).size() != 1)
        return std::nullopt;
    bool ok = false;
    const quint64 start = fields.at(19).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcessStat{fields.at(0).at(0), start};
}

enum class Judged { Unknown, Alive, Ended };

// Whether the process that recorded itself still runs; Unknown where this process cannot see it
// (another PID namespace, /proc hidden), and then the caller judges as for an entry without
// owner.
Judged judge(const SerialPortMap::Owner& owner, const std::optional<SerialPortMap::Owner>& me)
{
    if (!me || owner.pid <= 0)
        return Judged::Unknown;
    if (owner.bootId != me->bootId)
        return Judged::Ended;
    if (owner.pidNamespace != me->pidNamespace)
        return Judged::Unknown;
    if (::kill(pid_t(owner.pid), 0) != 0 && errno == ESRCH)
        return Judged::Ended;
    const auto text = readProcFile("/proc/" + QByteArray::number(owner.pid) + "/stat");
    if (!text)
        return errno == ENOENT ? Judged::Ended : Judged::Unknown;
    const auto stat = parseStat(*text);
    if (!stat)
        return Judged::Unknown;
    // A zombie holds no terminal any more; another start time is another process.
    if (stat->state == 'Z' || stat->state == 'X' || stat->startTicks != owner.startTicks)
        return Judged::Ended;
    return Judged::Alive;
}

QString ownerText(const QString& port, const SerialPortMap::Owner& owner)
{
    return QStringLiteral("%1 pid=%2 start=%3 boot=%4 pidns=%5")
        .arg(port, QString::number(owner.pid), QString::number(owner.startTicks), owner.bootId,
             QString::number(owner.pidNamespace));
}

// The owner recorded for the device, when the record is whole and names the same port as the
// entry (a record left behind by an earlier listing of the path does not count).
std::optional<SerialPortMap::Owner> recordedOwner(const QString& device, const QString& port)
{
    RegValue v;
    if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, SerialPortMap::kOwnerKey, device, v) != ERROR_SUCCESS
        || !v.isStringType())
        return std::nullopt;
    const QStringList words = v.text().simplified().split(u' ');
    if (words.size() != 5 || words.at(0).compare(port.trimmed(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    SerialPortMap::Owner owner;
    bool pidOk = false, startOk = false, nsOk = false;
    for (const QString& word : words.mid(1)) {
        const qsizetype eq = word.indexOf(u'=');
        const QString key = word.left(eq);
        const QString value = word.mid(eq + 1);
        if (eq <= 0)
            return std::nullopt;
        if (key == QLatin1String("pid"))
            owner.pid = value.toLongLong(&pidOk);
        else if (key == QLatin1String("start"))
            owner.startTicks = value.toULongLong(&startOk);
        else if (key == QLatin1String("boot"))
            owner.bootId = value;
        else if (key == QLatin1String("pidns"))
            owner.pidNamespace = value.toULongLong(&nsOk);
    }
    if (!pidOk || !startOk || !nsOk || owner.bootId.isEmpty() || owner.pid <= 0)
        return std::nullopt;
    return owner;
}

Judged judgeEntry(const QString& device, const QString& port, const std::optional<SerialPortMap::Owner>& me)
{
    const auto owner = recordedOwner(device, port);
    return owner ? judge(*owner, me) : Judged::Unknown;
}

void dropOwnerRecord(const QString& device)
{
    RegValue v;
    if (RegistryStore::queryValue(RegLayer::User, HKEY_LOCAL_MACHINE, SerialPortMap::kOwnerKey, device, v) == ERROR_SUCCESS)
        RegistryStore::deleteValue(RegLayer::User, HKEY_LOCAL_MACHINE, SerialPortMap::kOwnerKey, device);
}

} // namespace

std::optional<SerialPortMap::Owner> SerialPortMap::Owner::self()
{
    const auto stat = readProcFile("/proc/self/stat");
    const auto parsed = stat ? parseStat(*stat) : std::nullopt;
    const auto boot = readProcFile("/proc/sys/kernel/random/boot_id");
    struct stat ns {};
    if (!parsed || !boot || ::stat("/proc/self/ns/pid", &ns) != 0)
        return std::nullopt;
    Owner owner;
    owner.pid = ::getpid();
    owner.startTicks = parsed->startTicks;
    owner.bootId = QString::fromLatin1(boot->trimmed());
    owner.pidNamespace = quint64(ns.st_ino);
    if (owner.bootId.isEmpty() || owner.bootId.contains(u' '))
        return std::nullopt;
    return owner;
}

QString SerialPortMap::portName(int portNumber)
{
    return QStringLiteral("COM") + QString::number(portNumber);
}

QString SerialPortMap::devicePath(int portNumber)
{
    if (portNumber < 1)
        return QString();
    const QString port = portName(portNumber);
    const auto me = Owner::self();
    for (const QString& device : devicesOf(port)) {
        // Only absolute paths name a device; anything else in the key is ignored.
        if (device.startsWith(u'/') && judgeEntry(device, port, me) != Judged::Ended)
            return device;
    }
    return QStringLiteral("/dev/ttyS") + QString::number(portNumber - 1);
}

bool SerialPortMap::setDevicePath(int portNumber, const QString& devicePath)
{
    if (portNumber < 1 || !devicePath.startsWith(u'/'))
        return false;
    if (!removePort(portNumber))
        return false;
    // A record left by an earlier listing of the same path must not judge this one.
    dropOwnerRecord(devicePath);
    return RegistryStore::setValue(HKEY_LOCAL_MACHINE, kKey, RegValue::fromString(devicePath, portName(portNumber)))
        == ERROR_SUCCESS;
}

bool SerialPortMap::setDevicePath(int portNumber, const QString& devicePath, const Owner& owner)
{
    if (portNumber < 1 || !devicePath.startsWith(u'/') || owner.pid <= 0 || owner.bootId.isEmpty())
        return false;
    if (!removePort(portNumber))
        return false;
    // The owner first: the entry never stands with an earlier program's record.
    if (RegistryStore::setValue(HKEY_LOCAL_MACHINE, kOwnerKey,
                                RegValue::fromString(devicePath, ownerText(portName(portNumber), owner)))
        != ERROR_SUCCESS)
        return false;
    return RegistryStore::setValue(HKEY_LOCAL_MACHINE, kKey, RegValue::fromString(devicePath, portName(portNumber)))
        == ERROR_SUCCESS;
}

bool SerialPortMap::setOwnDevicePath(int portNumber, const QString& devicePath)
{
    const auto me = Owner::self();
    return me ? setDevicePath(portNumber, devicePath, *me) : setDevicePath(portNumber, devicePath);
}

bool SerialPortMap::removeOwnDevicePath(int portNumber, const QString& devicePath)
{
    if (portNumber < 1)
        return false;
    const QString port = portName(portNumber);
    RegValue entry;
    if (RegistryStore::queryValue(RegLayer::User, HKEY_LOCAL_MACHINE, kKey, devicePath, entry) != ERROR_SUCCESS
        || !entry.isStringType() || entry.text().trimmed().compare(port, Qt::CaseInsensitive) != 0)
        return true;
    const auto owner = recordedOwner(devicePath, port);
    const auto me = Owner::self();
    // Listed by another program since (or, where this process could not record itself, with a
    // record that is not ours).
    if (me ? owner != me : owner.has_value())
        return true;
    dropOwnerRecord(devicePath);
    return RegistryStore::deleteValue(RegLayer::User, HKEY_LOCAL_MACHINE, kKey, devicePath) == ERROR_SUCCESS;
}

QStringList SerialPortMap::removeStalePseudoTerminals()
{
    // A broken link counts as gone as well.
    return removeStalePseudoTerminals([](const QString& path) { return QFileInfo(path).exists(); });
}

QStringList SerialPortMap::removeStalePseudoTerminals(const std::function<bool(const QString& path)>& present)
{
    QStringList dropped;
    std::vector<RegValue> values;
    if (RegistryStore::enumValues(HKEY_LOCAL_MACHINE, kKey, values) != ERROR_SUCCESS)
        values.clear();
    const auto me = Owner::self();
    for (const RegValue& v : values) {
        if (!v.isStringType() || !v.name.startsWith(QStringLiteral("/dev/pts/")))
            continue;
        const QString port = v.text().trimmed();
        // A terminal number handed to another program since counts as present: only the owner
        // can tell.
        if (judgeEntry(v.name, port, me) != Judged::Ended && present(v.name))
            continue;
        RegValue own;
        if (RegistryStore::queryValue(RegLayer::User, HKEY_LOCAL_MACHINE, kKey, v.name, own) != ERROR_SUCCESS
            || !own.isStringType() || own.text().trimmed() != port)
            continue;
        dropOwnerRecord(v.name);
        if (RegistryStore::deleteValue(RegLayer::User, HKEY_LOCAL_MACHINE, kKey, v.name) == ERROR_SUCCESS)
            dropped << port;
    }

    // Records whose entry went another way (taken away by a program that keeps no records) once
    // their owner has ended; a record just written before its entry has a live owner.
    std::vector<RegValue> records;
    if (RegistryStore::enumValues(HKEY_LOCAL_MACHINE, kOwnerKey, records) == ERROR_SUCCESS) {
        for (const RegValue& r : records) {
            RegValue entry;
            if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kKey, r.name, entry) == ERROR_SUCCESS)
                continue;
            const QString port = r.text().simplified().section(u' ', 0, 0);
            const auto owner = recordedOwner(r.name, port);
            if (owner && judge(*owner, me) == Judged::Ended)
                dropOwnerRecord(r.name);
        }
    }
    return dropped;
}

bool SerialPortMap::removePort(int portNumber)
{
    if (portNumber < 1)
        return false;
    bool ok = true;
    for (const QString& device : devicesOf(portName(portNumber))) {
        ok = RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kKey, device) == ERROR_SUCCESS && ok;
        dropOwnerRecord(device);
    }
    return ok;
}

} // namespace nb
