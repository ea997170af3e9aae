#include "QuorbelDriver.h"

#include "Can3Protocol.h"

namespace nb {

namespace {

constexpr unsigned kProductFileString = 16063;
constexpr unsigned kLogFailureString = 16062;

CProtocol* createCan3Protocol(int bUseEcho)
{
    return new CCan3Protocol(bUseEcho);
}

} // namespace

const DriverDefinition& QuorbelDriver()
{
    static const DriverDefinition definition{
        QStringLiteral("IXXAT VCI3 - CAN"),
        QStringLiteral("Quorbel"),
        QStringLiteral("Quorbel"),
        kProductFileString,
        kLogFailureString,
        &createCan3Protocol,
        nullptr,
    };
    return definition;
}

} // namespace nb
