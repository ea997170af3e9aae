#include "TolvaneDriver.h"

#include "CanProtocol.h"

namespace nb {

namespace {

constexpr unsigned kProductFileString = 16063;
constexpr unsigned kLogFailureString = 16062;

CProtocol* createCanProtocol(int bUseEcho)
{
    return new CCanProtocol(bUseEcho);
}

} // namespace

const DriverDefinition& TolvaneDriver()
{
    static const DriverDefinition definition{
        QStringLiteral("IXXAT VCI2 - CAN"),
        QStringLiteral("Tolvane"),
        QStringLiteral("Tolvane"),
        kProductFileString,
        kLogFailureString,
        &createCanProtocol,
        nullptr,
    };
    return definition;
}

} // namespace nb
