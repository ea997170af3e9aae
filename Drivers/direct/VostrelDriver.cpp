#include "VostrelDriver.h"

#include "DirectProtocol.h"
#include "DriverUserInterface.h"

#include <new>

namespace nb {

namespace {

constexpr unsigned kProductFileString = 18163;
constexpr unsigned kLogFailureString = 18101;

CProtocol* createDirectProtocol(int bUseEcho)
{
    return new (std::nothrow) CDirectProtocol(bUseEcho);
}

} // namespace

const DriverDefinition& VostrelDriver()
{
    static const DriverDefinition definition{
        QStringLiteral("Direkt"),
        QStringLiteral("Vostrel"),
        QStringLiteral("Pelto"),
        kProductFileString,
        kLogFailureString,
        &createDirectProtocol,
        &SetUpDriverUserInterface,
    };
    return definition;
}

const DriverDefinition& ThisDriver()
{
    return VostrelDriver();
}

} // namespace nb
