// Prints what the program decides about itself, one "key=value" line each, for tests that start
// it in ways a user could (through a copy of the dynamic loader, under another argv[0], in a
// user namespace of its own); for each file named as an argument, whether the rule trusts it.
// Last, while the program ends, the folders again, as a destructor of a static asks for them.
#include "ModulePath.h"
#include "RegistryStore.h"
#include "TrustRule.h"

#include <QTextStream>

#include <cstdio>

namespace {

// Made before main asks for anything, so destroyed after everything main made.
struct AtExit {
    ~AtExit()
    {
        std::printf("atExit=%s %s\n", nb::ModulePath::programDirectory().toLocal8Bit().constData(),
                    nb::ModulePath::moduleDirectory().toLocal8Bit().constData());
        std::fflush(stdout);
    }
} g_atExit;

} // namespace

int main(int argc, char** argv)
{
    QTextStream out(stdout);
    out << "programFile=" << nb::ModulePath::programFile() << '\n'
        << "programDirectory=" << nb::ModulePath::programDirectory() << '\n'
        << "moduleFile=" << nb::ModulePath::moduleFile() << '\n'
        << "ownsProgram=" << (nb::TrustRule::runningUserOwnsProgram() ? 1 : 0) << '\n'
        << "autoLoginFrom=" << nb::RegistryStore::trustedHiveFile(nb::HKEY_LOCAL_MACHINE) << '\n';
    for (int i = 1; i < argc; ++i)
        out << "trusts " << argv[i] << '=' << (nb::TrustRule::isTrusted(QString::fromLocal8Bit(argv[i])) ? 1 : 0) << '\n';
    out.flush();
    return 0;
}
