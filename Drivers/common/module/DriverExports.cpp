// The exported functions of a driver library, built into each driver module (not into the
// static library, whose objects are linked only when something uses them). The library's shell
// lives until the library is unloaded, and its destructor is the library's shut-down.
#include "DriverModule.h"
#include "NBExport.h"
#include "Protocol.h"

#ifndef NB_DRIVER_NO_ERROR_EXPORTS
#include "ErrorReports.h"
#endif

namespace {

#ifndef NB_DRIVER_NO_ERROR_EXPORTS
// The error-report functions the library exports (the version script names them) live in the
// utility library, whose objects are linked only when something refers to them.
[[gnu::used]] const void* const g_errorExports[] = {
    reinterpret_cast<const void*>(&nb::NBSetErrorFileName),
    reinterpret_cast<const void*>(&nb::_NBExSetFileLine),
    reinterpret_cast<const void*>(&nb::NBSetErrorMode),
    reinterpret_cast<const void*>(&nb::NBGetErrorMode),
    reinterpret_cast<const void*>(&nb::NBGetLastErrorMessage),
    reinterpret_cast<const void*>(static_cast<void (*)(const nb::CException*)>(&nb::NBReportError)),
    reinterpret_cast<const void*>(static_cast<void (*)(const nb::CException&)>(&nb::NBReportError)),
};
#endif

nb::CDriverModule& driverModule()
{
    static nb::CDriverModule module(nb::ThisDriver());
    return module;
}

} // namespace

// The factory the main program looks up by name: one new protocol object, or null when the
// library could not start or memory ran out.
extern "C" NB_EXPORT nb::CProtocol* GetDriverObject(int bUseEcho)
{
    return driverModule().GetDriverObject(bUseEcho);
}

// Writes the library's entry under the product key's "Drivers"; 0 on success.
extern "C" NB_EXPORT int DllRegisterServer()
{
    return driverModule().RegisterServer();
}

// Deletes that entry; 0 when deleted, 1 when there was none.
extern "C" NB_EXPORT int DllUnregisterServer()
{
    return driverModule().UnregisterServer();
}
