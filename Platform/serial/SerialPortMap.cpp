#include "SerialPortMap.h"

#include "RegistryStore.h"

#include <QFileInfo>

#include <vector>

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

} // namespace

QString SerialPortMap::portName(int portNumber)
{
    return QStringLiteral("COM") + QString::number(portNumber);
}

QString SerialPortMap::devicePath(int portNumber)
{
    if (portNumber < 1)
        return QString();
    for (const QString& device : devicesOf(portName(portNumber))) {
        // Only absolute paths name a device; anything else in the key is ignored.
        if (device.startsWith(u'/'))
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
    return RegistryStore::setValue(HKEY_LOCAL_MACHINE, kKey, RegValue::fromString(devicePath, portName(portNumber)))
        == ERROR_SUCCESS;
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
        return dropped;
    for (const RegValue& v : values) {
        if (!v.isStringType() || !v.name.startsWith(QStringLiteral("/dev/pts/")))
            continue;
        if (present(v.name))
            continue;
        RegValue own;
        if (RegistryStore::queryValue(RegLayer::User, HKEY_LOCAL_MACHINE, kKey, v.name, own) != ERROR_SUCCESS)
            continue;
        if (RegistryStore::deleteValue(RegLayer::User, HKEY_LOCAL_MACHINE, kKey, v.name) == ERROR_SUCCESS)
            dropped << v.text().trimmed();
    }
    return dropped;
}

bool SerialPortMap::removePort(int portNumber)
{
    if (portNumber < 1)
        return false;
    bool ok = true;
    for (const QString& device : devicesOf(portName(portNumber)))
        ok = RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kKey, device) == ERROR_SUCCESS && ok;
    return ok;
}

} // namespace nb
