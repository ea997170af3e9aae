#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nb {

// Which device a port number "COM<n>" stands for. The registry key
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM lists the ports as Windows does: one string
// value per device, named by the device's path, holding the port name ("/dev/ttyUSB0"="COM3").
// A port the key does not list is the standard serial line /dev/ttyS<n-1>.
//
// A program that lists a terminal of its own (a simulator's pseudo-terminal) records itself in
// the subkey "Owners": a string value named by the device's path, "COM5 pid=<pid> start=<ticks>
// boot=<boot id> pidns=<namespace inode>". The kernel hands a closed terminal's number to the
// next program at once, so the path alone cannot tell whether the entry still leads to the
// program that made it. Readers that know nothing of the subkey see the key as before.
class SerialPortMap {
public:
    static inline const QString kKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    static inline const QString kOwnerKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM\\Owners");

    // A process as the system knows it this boot: its id alone is reused.
    struct Owner {
        qint64 pid = 0;
        quint64 startTicks = 0; // field 22 of /proc/<pid>/stat
        QString bootId;         // /proc/sys/kernel/random/boot_id
        quint64 pidNamespace = 0;
        // The calling process; nullopt where /proc cannot tell.
        static std::optional<Owner> self();
        bool operator==(const Owner& o) const = default;
    };

    // "COM<n>".
    static QString portName(int portNumber);
    // The device path of the port; empty for a number below 1. A device whose recorded owner
    // has ended is passed over: its terminal may be another program's now.
    static QString devicePath(int portNumber);
    // Lists the device as the port (in the user layer), dropping any other device listed for it.
    // Without an owner, the entry is judged by its path alone, as entries written before owners
    // were recorded.
    static bool setDevicePath(int portNumber, const QString& devicePath);
    static bool setDevicePath(int portNumber, const QString& devicePath, const Owner& owner);
    // Lists the calling process's own terminal as the port.
    static bool setOwnDevicePath(int portNumber, const QString& devicePath);
    // Drops the port's entry for the device when the calling process listed it and it still
    // stands; an entry another program has put there since stays.
    static bool removeOwnDevicePath(int portNumber, const QString& devicePath);
    // Drops every device listed for the port; true also when none was.
    static bool removePort(int portNumber);
    // Drops the pseudo-terminals (/dev/pts/...) the user layer lists that are stale: the owner
    // recorded for it has ended (whatever holds that terminal number now), or the device is gone.
    // An entry without a usable owner record (written before owners were recorded, or by a
    // process /proc does not show here) is judged by its path only, as before. Other devices
    // stay even when absent (an adapter that is unplugged now keeps its port). Answers the ports
    // dropped, as "COM<n>".
    static QStringList removeStalePseudoTerminals();
    // The same, with the test for a device's presence given: the kernel hands a closed
    // terminal's number out again at once, so a test cannot wait for a path to stay gone.
    static QStringList removeStalePseudoTerminals(const std::function<bool(const QString& path)>& present);
};

} // namespace nb
