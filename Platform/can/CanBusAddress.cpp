#include "CanBusAddress.h"

#include <QHostAddress>
#include <QUrl>

namespace nb {

namespace {

bool isPluginName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    }
    return true;
}

} // namespace

QString CanBusAddress::toString() const
{
    return plugin + u':' + interfaceName;
}

uint16_t CanBusAddress::virtualLoopbackPort() const
{
    if (plugin != QLatin1String("virtualcan"))
        return 0;
    // The plugin reads the interface as a URL; a bare "can0" means the local default port.
    const QUrl url(interfaceName);
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost") && !QHostAddress(host).isLoopback())
        return 0;
    const int port = url.port(kDefaultVirtualPort);
    return port > 0 && port <= 0xFFFF ? static_cast<uint16_t>(port) : 0;
}

std::optional<CanBusAddress> CanBusAddress::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    CanBusAddress address;
    address.plugin = trimmed.left(colon).trimmed();
    address.interfaceName = trimmed.mid(colon + 1).trimmed();
    if (!isPluginName(address.plugin) || address.interfaceName.isEmpty())
        return std::nullopt;
    return address;
}

CanBusAddress CanBusAddress::virtualBus(uint16_t port, int channel)
{
    CanBusAddress address;
    address.plugin = QStringLiteral("virtualcan");
    address.interfaceName = QStringLiteral("tcp://127.0.0.1:%1/can%2").arg(port).arg(channel);
    return address;
}

} // namespace nb
