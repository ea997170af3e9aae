// What only the library itself carries: its definition for the shell, with the Qt seams that
// the main program's process gets.
#include "CanBusProtocol.h"
#include "DriverUserInterface.h"
#include "QuorbelBoardDlg.h"
#include "QuorbelDriver.h"

namespace nb {

const DriverDefinition& ThisDriver()
{
    static const DriverDefinition definition = [] {
        DriverDefinition d = QuorbelDriver();
        d.setUpUserInterface = [] {
            SetUpDriverUserInterface();
            CCanBusProtocol::SetPropertiesEditor(&CQuorbelBoardDlg::Edit);
        };
        return d;
    }();
    return definition;
}

} // namespace nb
