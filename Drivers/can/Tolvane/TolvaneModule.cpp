// What only the library itself carries: its definition for the shell, with the Qt seams that
// the main program's process gets.
#include "CanBusProtocol.h"
#include "DriverUserInterface.h"
#include "TolvaneBoardDlg.h"
#include "TolvaneDriver.h"

namespace nb {

const DriverDefinition& ThisDriver()
{
    static const DriverDefinition definition = [] {
        DriverDefinition d = TolvaneDriver();
        d.setUpUserInterface = [] {
            SetUpDriverUserInterface();
            CCanBusProtocol::SetPropertiesEditor(&CTolvaneBoardDlg::Edit);
        };
        return d;
    }();
    return definition;
}

} // namespace nb
