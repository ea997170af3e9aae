#pragma once
// Registry folders of a test's own, and small helpers to seed and read the layers.
#include "RegistryStore.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nb::test {

class RegistryTestFolder {
public:
    RegistryTestFolder() = default;
    RegistryTestFolder(const RegistryTestFolder&) = delete;
    RegistryTestFolder& operator=(const RegistryTestFolder&) = delete;

    static void seed(RegLayer layer, const QString& path, const RegValue& value)
    {
        ASSERT_EQ(RegistryStore::setValue(layer, HKEY_LOCAL_MACHINE, path, value), ERROR_SUCCESS);
    }
    static QByteArray file(RegLayer layer, RegHive hive = HKEY_LOCAL_MACHINE)
    {
        QFile f(RegistryStore::hiveFile(layer, hive));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    ScopedEnvironmentVariable m_registry{"NB_REGISTRY_DIR", m_dir.path()};
};

} // namespace nb::test
