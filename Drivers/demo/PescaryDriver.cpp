#include "PescaryDriver.h"

#include "DemoProtocol.h"
#include "DriverUserInterface.h"

namespace nb {

namespace {

constexpr unsigned kProductFileString = 21163;
constexpr unsigned kLogFailureString = 21106;

// The demonstration always checks echoes, whatever the plant file says.
CProtocol* createDemoProtocol(int /*bUseEcho*/)
{
    return new CDemoProtocol;
}

} // namespace

const DriverDefinition& PescaryDriver()
{
    static const DriverDefinition definition{
        QStringLiteral("Demo"),
        QStringLiteral("Pescary"),
        QStringLiteral("Pescary"),
        kProductFileString,
        kLogFailureString,
        &createDemoProtocol,
        &SetUpDriverUserInterface,
    };
    return definition;
}

const DriverDefinition& ThisDriver()
{
    return PescaryDriver();
}

} // namespace nb
