// Prints what the program decides about itself, one "key=value" line each, for tests that start
// it in ways a user could (through a copy of the dynamic loader, under another argv[0]).
#include "ModulePath.h"
#include "RegistryStore.h"
#include "TrustRule.h"

#include <QTextStream>

int main()
{
    QTextStream out(stdout);
    out << "programFile=" << nb::ModulePath::programFile() << '\n'
        << "programDirectory=" << nb::ModulePath::programDirectory() << '\n'
        << "moduleFile=" << nb::ModulePath::moduleFile() << '\n'
        << "ownsProgram=" << (nb::TrustRule::runningUserOwnsProgram() ? 1 : 0) << '\n'
        << "autoLoginFrom=" << nb::RegistryStore::trustedHiveFile(nb::HKEY_LOCAL_MACHINE) << '\n';
    return 0;
}
