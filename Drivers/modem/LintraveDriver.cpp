/*
 * Registers the modem driver: one static definition ties the driver's names and string ids to a
 * factory that builds the modem protocol and to the shared user-interface setup, and ThisDriver
 * hands out that same definition.
 */
#include "LintraveDriver.h"

#include "DriverUserInterface.h"
#include "KivProtocolModem.h"

#include <new>

namespace nb {

namespace {

constexpr unsigned kProductFileString = 19063;
constexpr unsigned kLogFailureString = 19019;

CProtocol* createModemProtocol(int bUseEcho)
{
    // A failed allocation yields null instead of throwing.
    return new (std::nothrow) CKivProtocolModem(bUseEcho);
}

} // namespace

const DriverDefinition& LintraveDriver()
{
    static const DriverDefinition definition{
        QStringLiteral("Modem"),
        QStringLiteral("Lintrave"),
        QStringLiteral("Lintrave"),
        kProductFileString,
        kLogFailureString,
        &createModemProtocol,
        &SetUpDriverUserInterface,
    };
    return definition;
}

const DriverDefinition& ThisDriver()
{
    return LintraveDriver();
}

} // namespace nb
