#pragma once
#include <QString>
#include <QStringList>

#include <functional>

namespace nb {

// Which device a port number "COM<n>" stands for. The registry key
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM lists the ports as Windows does: one string
// value per device, named by the device's path, holding the port name ("/dev/ttyUSB0"="COM3").
// A port the key does not list is the standard serial line /dev/ttyS<n-1>.
class SerialPortMap {
public:
    static inline const QString kKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");

    // "COM<n>".
    static QString portName(int portNumber);
    // The device path of the port; empty for a number below 1.
    static QString devicePath(int portNumber);
    // Lists the device as the port (in the user layer), dropping any other device listed for it.
    static bool setDevicePath(int portNumber, const QString& devicePath);
    // Drops every device listed for the port; true also when none was.
    static bool removePort(int portNumber);
    // Drops the pseudo-terminals (/dev/pts/...) the user layer lists whose device is gone: a
    // simulator that was killed could not drop its own. Other devices stay even when absent (an
    // adapter that is unplugged now keeps its port). Answers the ports dropped, as "COM<n>".
    static QStringList removeStalePseudoTerminals();
    // The same, with the test for a device's presence given: the kernel hands a closed
    // terminal's number out again at once, so a test cannot wait for a path to stay gone.
    static QStringList removeStalePseudoTerminals(const std::function<bool(const QString& path)>& present);
};

} // namespace nb
