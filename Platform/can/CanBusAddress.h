#pragma once
#include <QString>

#include <cstdint>
#include <optional>

namespace nb {

// Where a CAN channel goes: a QtSerialBus plugin and one of its interfaces, written as
// "<plugin>:<interface>", for example "socketcan:can0" or
// "virtualcan:tcp://127.0.0.1:35468/can0" (the loopback bus of VirtualCanHub).
struct CanBusAddress {
    // The virtual bus's port when an address names none.
    static constexpr uint16_t kDefaultVirtualPort = 35468;

    QString plugin;
    QString interfaceName;
    // Bits per second to set before connecting; 0 keeps what the interface is set to.
    int bitRate = 0;

    bool isValid() const { return !plugin.isEmpty() && !interfaceName.isEmpty(); }
    QString toString() const;
    // The loopback port of a virtualcan address whose host is this machine; 0 for any other.
    uint16_t virtualLoopbackPort() const;

    // "<plugin>:<interface>"; nothing for a text without both parts or with a plugin name that
    // is not plain letters and digits.
    static std::optional<CanBusAddress> parse(const QString& text);
    // The virtual bus's interface "can<channel>" on a loopback port.
    static CanBusAddress virtualBus(uint16_t port, int channel = 0);

    bool operator==(const CanBusAddress&) const = default;
};

} // namespace nb
