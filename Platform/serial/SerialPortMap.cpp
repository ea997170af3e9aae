#include "SerialPortMap.h"

#include "RegistryStore.h"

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
