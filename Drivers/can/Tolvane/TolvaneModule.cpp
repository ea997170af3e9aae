// What only the library itself carries: its definition for the shell, with the Qt seams that
// the main program's process gets.
#include "DriverUserInterface.h"
#include "TolvaneDriver.h"

namespace nb {

const DriverDefinition& ThisDriver()
{
    static const DriverDefinition definition = [] {
        DriverDefinition d = TolvaneDriver();
        d.setUpUserInterface = &SetUpDriverUserInterface;
        return d;
    }();
    return definition;
}

} // namespace nb
