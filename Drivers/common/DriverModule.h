#pragma once
#include "DriverDefinition.h"

#include <QString>

#include <memory>
#include <mutex>

namespace nb {

class CConfig;
class CProductInfo;
class CProtocol;

// The shell of a driver library: its start-up, its shut-down, its factory and its registration
// under the product key's "Drivers".
//
// The start-up runs once, on the first request for an object (or a registration), because a
// shared module's constructors can neither fail the load nor show a box: it reads the product
// information beside the library, opens the driver's configuration, starts the log and loads
// the language library the registry names. A failed start-up shows why, and from then on the
// library hands out no object. The shut-down runs when the object is destroyed, which for the
// library's own shell is when the library is unloaded.
class CDriverModule {
public:
    // Results of the registration functions, as the Windows self-registration returned them.
    static constexpr int kOk = 0;                                   // S_OK
    static constexpr int kNotRegistered = 1;                        // S_FALSE: nothing to delete
    static constexpr int kStartupFailed = static_cast<int>(0x80004005u); // E_FAIL
    static constexpr int kRegistryFailed = static_cast<int>(0x80040201u); // SELFREG_E_CLASS

    // The language library must carry at least this FileVersion.
    static inline const QString kRequiredLanguageVersion = QStringLiteral("3.1");

    explicit CDriverModule(const DriverDefinition& definition);
    ~CDriverModule();
    CDriverModule(const CDriverModule&) = delete;
    CDriverModule& operator=(const CDriverModule&) = delete;

    // Runs the start-up the first time; later calls answer the first result.
    bool Startup();
    bool IsStarted() const;

    // A new protocol object made with the echo-check flag; null when the start-up failed or
    // memory ran out. The caller deletes it through its virtual destructor.
    CProtocol* GetDriverObject(int bUseEcho);

    // Sets the value named by the registry name under the product key's "Drivers" (in the
    // system layer, the only one read for it) to the full path of the library file.
    int RegisterServer();
    // Deletes that value and nothing else.
    int UnregisterServer();

    const DriverDefinition& Definition() const { return m_definition; }
    // Null before a successful start-up.
    CProductInfo* GetProductInfo() const { return m_productInfo.get(); }
    CConfig* GetConfig() const { return m_config.get(); }
    // The loaded language library's file; empty while the library's own resources are used.
    QString GetLanguageLibrary() const { return m_languageFile; }

    // The module's shell that started last and is still alive; null when none.
    static CDriverModule* Current();
    // The library's name as its boxes show it: the file's base name without "lib".
    static QString ModuleTitle();
    // The library file, as an absolute path.
    static QString ModuleFile();

private:
    bool startup();
    bool loadLanguageLibrary();
    void shutdown();
    QString driversKeyPath() const;

    const DriverDefinition m_definition;
    mutable std::mutex m_mutex;
    enum class State { NotStarted, Started, Failed } m_state = State::NotStarted;
    std::unique_ptr<CProductInfo> m_productInfo;
    std::unique_ptr<CConfig> m_config;
    void* m_languageHandle = nullptr;
    QString m_languageFile;
};

// The driver configuration of this library (the product key's subkey named by the driver key);
// null while no shell has started.
CConfig* GetDriverConfig();

} // namespace nb
