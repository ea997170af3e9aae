#include "DriverModule.h"

#include "AppSettings.h"
#include "Config.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ModulePath.h"
#include "ProductInfo.h"
#include "Protocol.h"
#include "RegistryStore.h"
#include "ResourceSource.h"
#include "Version.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <new>

#include <dlfcn.h>

namespace nb {

namespace {

std::atomic<CDriverModule*> g_current{nullptr};

// The log of every driver: one file, five levels, its size kept with the settings only.
constexpr unsigned kLogMaxFileSize = 0x40000;
constexpr int kLogLevels = 5;
constexpr int kLogFiles = 1;

} // namespace

CDriverModule::CDriverModule(const DriverDefinition& definition) : m_definition(definition) {}

CDriverModule::~CDriverModule()
{
    std::lock_guard lock(m_mutex);
    shutdown();
}

CDriverModule* CDriverModule::Current()
{
    return g_current.load();
}

CConfig* GetDriverConfig()
{
    CDriverModule* module = CDriverModule::Current();
    return module ? module->GetConfig() : nullptr;
}

QString CDriverModule::ModuleFile()
{
    return ModulePath::moduleFile();
}

QString CDriverModule::ModuleTitle()
{
    QString name = QFileInfo(ModuleFile()).completeBaseName();
    if (name.startsWith(QLatin1String("lib")) && name.size() > 3)
        name.remove(0, 3);
    return name;
}

bool CDriverModule::Startup()
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::NotStarted) {
        if (startup()) {
            m_state = State::Started;
            g_current.store(this);
        } else {
            m_state = State::Failed;
            shutdown();
        }
    }
    return m_state == State::Started;
}

bool CDriverModule::IsStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Started;
}

bool CDriverModule::startup()
{
    if (m_definition.setUpUserInterface)
        m_definition.setUpUserInterface();

    // The product information beside the library names the product key; without it the
    // library cannot know where its settings are.
    m_productInfo = std::make_unique<CProductInfo>(QStringLiteral("INSTALL.INI"));
    if (!m_productInfo->IsValid()) {
        MessageService::instance().messageBox(LoadResString(m_definition.productFileString), ModuleTitle(),
                                              MB_OK | MB_ICONSTOP);
        return false;
    }

    m_config = std::make_unique<CConfig>(m_productInfo->GetRegistryPath(m_definition.driverKey), HKEY_LOCAL_MACHINE);

    // A log that cannot be started is no reason to refuse the driver.
    const int level = m_config->GetRegInt(QStringLiteral("LogLevel"), -1);
    const int flush = m_config->GetRegInt(QStringLiteral("LogFlush"), 1);
    if (!GetLogSystem().Init(CConfig::GetModuleDirectory(), m_definition.logName, m_definition.logName, level,
                             flush != 0, kLogMaxFileSize, kLogLevels, kLogFiles))
        MessageService::instance().messageBox(LoadResString(m_definition.logFailureString), ModuleTitle(),
                                              MB_OK | MB_ICONEXCLAMATION);

    return loadLanguageLibrary();
}

bool CDriverModule::loadLanguageLibrary()
{
    const CAppSettings settings(m_productInfo->GetRegistryPath());
    if (settings.GetLanguage().isEmpty())
        return true;
    QString refused;
    const QString path = settings.GetLanguageLibraryToLoad(&refused);
    if (path.isEmpty()) {
        MessageService::instance().messageBox(refused, ModuleTitle(), MB_OK | MB_ICONSTOP);
        return false;
    }
    // Shows its own box when the file is missing or too old.
    if (!ValidateRequiredVersion(path, kRequiredLanguageVersion))
        return false;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        MessageService::instance().messageBox(
            QStringLiteral("Installation Fault !\n\n--> The language library cannot be loaded.\n\n") + path
                + QStringLiteral("\n\n") + QString::fromLocal8Bit(error ? error : ""),
            ModuleTitle(), MB_OK | MB_ICONSTOP);
        return false;
    }
    // Its data registered itself with the resource system when it was loaded.
    m_languageHandle = handle;
    m_languageFile = path;
    ResourceSource::module().setLanguageRoot(ResourceSource::languageRootOf(path));
    return true;
}

void CDriverModule::shutdown()
{
    CDriverModule* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    if (m_languageHandle) {
        ResourceSource::module().clearLanguage();
        dlclose(m_languageHandle);
        m_languageHandle = nullptr;
        m_languageFile.clear();
    }
    m_config.reset();
    m_productInfo.reset();
}

CProtocol* CDriverModule::GetDriverObject(int bUseEcho)
{
    if (!Startup() || !m_definition.create)
        return nullptr;
    // Nothing may leave the library through its C interface but the object or null.
    try {
        return m_definition.create(bUseEcho);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

QString CDriverModule::driversKeyPath() const
{
    return m_productInfo->GetRegistryPath(QStringLiteral("Drivers"));
}

int CDriverModule::RegisterServer()
{
    if (!Startup())
        return kStartupFailed;
    const QString path = ModuleFile();
    if (path.isEmpty() || m_definition.registryName.isEmpty())
        return kRegistryFailed;
    const long rc = RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, driversKeyPath(),
                                            RegValue::fromString(m_definition.registryName, path));
    return rc == ERROR_SUCCESS ? kOk : kRegistryFailed;
}

int CDriverModule::UnregisterServer()
{
    if (!Startup())
        return kStartupFailed;
    RegValue present;
    const long found = RegistryStore::queryValue(RegLayer::System, HKEY_LOCAL_MACHINE, driversKeyPath(),
                                                 m_definition.registryName, present);
    if (found == ERROR_FILE_NOT_FOUND)
        return kNotRegistered;
    if (found != ERROR_SUCCESS)
        return kRegistryFailed;
    const long rc =
        RegistryStore::deleteValue(RegLayer::System, HKEY_LOCAL_MACHINE, driversKeyPath(), m_definition.registryName);
    return rc == ERROR_SUCCESS ? kOk : kRegistryFailed;
}

} // namespace nb
