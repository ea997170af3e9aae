// Test entry point: a Qt application object for event delivery, numbers in the "C" locale, and a
// private registry folder so that no test touches the real system or user layer.
#include <gtest/gtest.h>

#ifdef NB_TEST_GUI
#include <QApplication>
using AppType = QApplication;
#else
#include <QCoreApplication>
using AppType = QCoreApplication;
#endif
#include <QTemporaryDir>

#include "ProcessInit.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir registryDir;
    if (!qEnvironmentVariableIsSet("NB_REGISTRY_DIR"))
        qputenv("NB_REGISTRY_DIR", registryDir.path().toLocal8Bit());
    AppType app(argc, argv);
    nb::initProcessLocale();
    return RUN_ALL_TESTS();
}
