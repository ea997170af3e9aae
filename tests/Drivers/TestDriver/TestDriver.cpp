// A driver library built from the same shell as the product's drivers, for tests: registry name
// "Test", settings and log "TestDriver", its own INSTALL.INI in its own folder.
#include "DriverDefinition.h"
#include "NBExport.h"
#include "TestDriverProtocol.h"

namespace nb {

namespace {

constexpr unsigned kProductFileString = 30163;
constexpr unsigned kLogFailureString = 30106;

CProtocol* createTestDriver(int bUseEcho)
{
    return new test::CTestDriverProtocol(bUseEcho);
}

} // namespace

const DriverDefinition& ThisDriver()
{
    static const DriverDefinition definition{
        QStringLiteral("Test"),     QStringLiteral("TestDriver"), QStringLiteral("TestDriver"),
        kProductFileString,         kLogFailureString,           &createTestDriver,
        nullptr,
    };
    return definition;
}

} // namespace nb

// Requests sent by the library's objects since it was loaded.
extern "C" NB_EXPORT int TestDriverRequestCount()
{
    return nb::test::CTestDriverProtocol::RequestCount();
}
