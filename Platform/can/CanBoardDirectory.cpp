#include "CanBoardDirectory.h"

#include "RegistryStore.h"

#include <QCanBus>

#include <mutex>

namespace nb {

namespace {

std::mutex g_mutex;
QString g_registryKey;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString CanBoardDirectory::builtInDefault()
{
    const QString port = QString::number(CanBusAddress::kDefaultVirtualPort);
    return QStringLiteral("virtualcan:tcp://127.0.0.1:%1/can0,tcp://127.0.0.1:%1/can1").arg(port);
}

void CanBoardDirectory::setRegistryKey(const QString& keyPath)
{
    std::lock_guard lock(g_mutex);
    g_registryKey = keyPath;
}

QString CanBoardDirectory::registryKey()
{
    std::lock_guard lock(g_mutex);
    return g_registryKey;
}

std::optional<CanBoardDirectory::Entry> CanBoardDirectory::parseEntry(const QString& text)
{
    const std::optional<CanBusAddress> first = CanBusAddress::parse(text);
    if (!first)
        return std::nullopt;
    Entry entry;
    entry.plugin = first->plugin;
    for (const QString& part : first->interfaceName.split(u',')) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            return std::nullopt;
        entry.interfaces.append(name);
    }
    return entry;
}

std::optional<CanBoardDirectory::Entry> CanBoardDirectory::lookup(const QString& boardKey, QString* error)
{
    const QString key = registryKey();
    QString text;
    QString source = QStringLiteral("the built-in default");
    if (!key.isEmpty()) {
        const QString path = key + u'\\' + kSubkey;
        for (const QString& name : {boardKey, kDefaultValue}) {
            RegValue value;
            if (!name.isEmpty() && RegistryStore::queryValue(HKEY_LOCAL_MACHINE, path, name, value) == ERROR_SUCCESS
                && value.isStringType()) {
                text = value.text();
                source = path + QStringLiteral(" \"") + name + u'"';
                break;
            }
        }
    }
    if (text.isNull())
        text = builtInDefault();
    std::optional<Entry> entry = parseEntry(text);
    if (!entry)
        setError(error, QStringLiteral("The CAN board entry %1 (\"%2\") is not \"<plugin>:<interface>[,<interface>]\".")
                            .arg(source, text));
    return entry;
}

std::optional<CanBusAddress> CanBoardDirectory::bus(const QString& boardKey, int controller, QString* error)
{
    const std::optional<Entry> entry = lookup(boardKey, error);
    if (!entry)
        return std::nullopt;
    if (controller < 0 || controller >= entry->interfaces.size()) {
        setError(error, QStringLiteral("The CAN board \"%1\" has no controller %2.").arg(boardKey).arg(controller + 1));
        return std::nullopt;
    }
    CanBusAddress address;
    address.plugin = entry->plugin;
    address.interfaceName = entry->interfaces.at(controller);
    return address;
}

QStringList CanBoardDirectory::registeredBoards()
{
    const QString key = registryKey();
    QStringList names;
    if (key.isEmpty())
        return names;
    std::vector<RegValue> values;
    if (RegistryStore::enumValues(HKEY_LOCAL_MACHINE, key + u'\\' + kSubkey, values) != ERROR_SUCCESS)
        return names;
    for (const RegValue& v : values) {
        if (v.isStringType() && !v.name.isEmpty() && v.name.compare(kDefaultValue, Qt::CaseInsensitive) != 0)
            names.append(v.name);
    }
    return names;
}

bool CanBoardDirectory::isAvailable(const CanBusAddress& address, QString* error)
{
    if (!address.isValid()) {
        setError(error, QStringLiteral("No CAN interface is named."));
        return false;
    }
    if (!QCanBus::instance()->plugins().contains(address.plugin)) {
        setError(error, QStringLiteral("The CAN plugin \"%1\" is not installed.").arg(address.plugin));
        return false;
    }
    if (address.plugin == QLatin1String("virtualcan"))
        return true;
    QString why;
    const QList<QCanBusDeviceInfo> devices = QCanBus::instance()->availableDevices(address.plugin, &why);
    for (const QCanBusDeviceInfo& info : devices) {
        if (info.name() == address.interfaceName)
            return true;
    }
    setError(error, QStringLiteral("The CAN interface \"%1\" does not exist%2.")
                        .arg(address.toString(), why.isEmpty() ? QString() : QStringLiteral(" (") + why + u')'));
    return false;
}

} // namespace nb
