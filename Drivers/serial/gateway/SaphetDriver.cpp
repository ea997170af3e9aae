#include "SaphetDriver.h"

#include "DriverUserInterface.h"
#include "GatewayProtocol.h"

#include <new>

namespace nb {

namespace {

constexpr unsigned kProductFileString = 17063;
constexpr unsigned kLogFailureString = 17011;

CProtocol* createGatewayProtocol(int bUseEcho)
{
    return new (std::nothrow) CGatewayProtocol(bUseEcho);
}

} // namespace

const DriverDefinition& SaphetDriver()
{
    static const DriverDefinition definition{
        QStringLiteral("HB7 - RS232"),
        QStringLiteral("Saphet"),
        QStringLiteral("Saphet"),
        kProductFileString,
        kLogFailureString,
        &createGatewayProtocol,
        &SetUpDriverUserInterface,
    };
    return definition;
}

const DriverDefinition& ThisDriver()
{
    return SaphetDriver();
}

} // namespace nb
