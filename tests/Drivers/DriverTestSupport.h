#pragma once
// Driver libraries loaded the way the main program loads them, each from a folder of its own,
// and a registry folder of the test's own.
#include "Protocol.h"
#include "RegistryStore.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

namespace nb::test {

// The product key of the demonstration installation's INSTALL.INI.
inline const QString kProductKey = QStringLiteral("Software\\Norvi\\Main");
inline const QByteArray kInstallIni = "[Info]\r\nRegistryCompany=Norvi\r\nRegistryAppName=Main\r\nAppName=Norvi\r\n";

// The prompts of the drivers' integer fields as the user reads them: a test compares with these,
// never with the code's own text, which a missing string would leave empty on both sides.
inline QString IntegerPrompt()
{
    return QStringLiteral("Geben Sie bitte eine ganze Zahl ein.");
}
inline QString IntegerRangePrompt(int minimum, int maximum)
{
    return QStringLiteral("Geben Sie bitte eine ganze Zahl zwischen %1 und %2 ein.").arg(minimum).arg(maximum);
}

// Results of the libraries' registration functions.
constexpr int kRegOk = 0;
constexpr int kRegNotRegistered = 1;
constexpr int kRegStartupFailed = static_cast<int>(0x80004005u);
constexpr int kRegRegistryFailed = static_cast<int>(0x80040201u);

class RegistryFolder {
public:
    RegistryFolder() = default;
    RegistryFolder(const RegistryFolder&) = delete;
    RegistryFolder& operator=(const RegistryFolder&) = delete;

    QString path() const { return m_dir.path(); }

    static void set(RegLayer layer, const QString& key, const RegValue& value)
    {
        ASSERT_EQ(RegistryStore::setValue(layer, HKEY_LOCAL_MACHINE, key, value), ERROR_SUCCESS);
    }
    // The value's text in one layer; a null text when it is missing.
    static QString text(RegLayer layer, const QString& key, const QString& name)
    {
        RegValue v;
        return RegistryStore::queryValue(layer, HKEY_LOCAL_MACHINE, key, name, v) == ERROR_SUCCESS ? v.text() : QString();
    }

private:
    QTemporaryDir m_dir;
    ScopedEnvironmentVariable m_registry{"NB_REGISTRY_DIR", m_dir.path()};
};

// A folder that a driver library is installed into: the library, its INSTALL.INI, other files.
class DriverFolder {
public:
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    // Copies a file into the folder; answers its new path.
    QString copy(const QString& source, const QString& name = QString())
    {
        const QString target = file(name.isEmpty() ? QFileInfo(source).fileName() : name);
        EXPECT_TRUE(QFile::copy(source, target)) << source.toStdString();
        return target;
    }
    void write(const QString& name, const QByteArray& content)
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private:
    QTemporaryDir m_dir;
};

// One loaded driver library and its exported functions.
class LoadedDriver {
public:
    explicit LoadedDriver(const QString& libraryFile)
        : m_handle(dlopen(QFile::encodeName(libraryFile).constData(), RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(m_handle, nullptr) << dlerror();
    }
    ~LoadedDriver()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    LoadedDriver(const LoadedDriver&) = delete;
    LoadedDriver& operator=(const LoadedDriver&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    void* symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

    CProtocol* create(int bUseEcho) const
    {
        auto factory = reinterpret_cast<CProtocol* (*)(int)>(symbol("GetDriverObject"));
        EXPECT_NE(factory, nullptr);
        return factory ? factory(bUseEcho) : nullptr;
    }
    int registerServer() const { return call("DllRegisterServer"); }
    int unregisterServer() const { return call("DllUnregisterServer"); }

private:
    int call(const char* name) const
    {
        auto f = reinterpret_cast<int (*)()>(symbol(name));
        EXPECT_NE(f, nullptr) << name;
        return f ? f() : -1;
    }

    void* m_handle;
};

// The object deleted through its virtual destructor, in the library, as the main program does.
struct ProtocolDeleter {
    void operator()(CProtocol* p) const { delete p; }
};
using DriverObject = std::unique_ptr<CProtocol, ProtocolDeleter>;

#ifdef NB_INSTALLED_DRIVERS
// The driver libraries an installation lays out: the name each registers under and the text it
// describes itself by.
struct InstalledDriver {
    QString library;
    QString name;
    QString text;
};

inline std::vector<InstalledDriver> InstalledDrivers()
{
    return {
        {QStringLiteral(NB_PESCARY), QStringLiteral("Demo"), QStringLiteral("Demo")},
        {QStringLiteral(NB_VOSTREL), QStringLiteral("Direkt"), QStringLiteral("Direkt")},
        {QStringLiteral(NB_SAPHET), QStringLiteral("HB7 - RS232"), QStringLiteral("Gateway - RS232")},
        {QStringLiteral(NB_TOLVANE), QStringLiteral("IXXAT VCI2 - CAN"), QStringLiteral("IXXAT VCI2 - CAN")},
        {QStringLiteral(NB_QUORBEL), QStringLiteral("IXXAT VCI3 - CAN"), QStringLiteral("IXXAT VCI3 - CAN")},
        {QStringLiteral(NB_LINTRAVE), QStringLiteral("Modem"), QStringLiteral("Modem")},
    };
}
#endif

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace nb::test
