#pragma once
#include "FileWriteResult.h"
#include "ServiceSlot.h"

#include <QString>

#include <cstdint>

namespace nb {

class CAppSettings;

// The settings the model reads, all answered by the application's settings object: the cached
// layout of the word images and the switches and values of the open plant file. The
// application puts its settings object in force at start (ScopedModelSettings); while none is,
// the answers are those of settings without a plant file.
class CModelSettings {
public:
    static CAppSettings* Installed();
    static ServiceSlot<CAppSettings>& Slot();

    // [Config] DataBufferSize, VisValuesStartID and VisValuesCount as cached at plant open.
    static uint16_t DataBufferSize();
    static uint16_t VisValuesStartID();
    static uint16_t VisValuesCount();
    // [global] TestMode, read at every call, except on a thread that holds a ScopedTestMode.
    static bool TestMode();
    // [global] UseStdCheck.
    static bool UseStdCheck();
    // A value of the plant file's section [Data] (empty when missing), and writing one (the
    // write fails with ENOENT while no settings are in force).
    static QString GetDataValue(const QString& key);
    static FileWriteResult SetDataValue(const QString& key, const QString& value);
    // The data-logging folder (Environment value DL_PATH) with a trailing separator.
    static QString DataLoggingPath();
};

// While alive, TestMode answers the given value on the thread that made the object, without
// reading the plant file: for a caller that has read the setting for a whole series of reads.
class ScopedTestMode {
public:
    explicit ScopedTestMode(bool testMode);
    ~ScopedTestMode();
    ScopedTestMode(const ScopedTestMode&) = delete;
    ScopedTestMode& operator=(const ScopedTestMode&) = delete;

private:
    int m_previous;
};

// Puts a settings object in force for the model for the lifetime of the object.
class ScopedModelSettings : public ScopedService<CAppSettings> {
public:
    explicit ScopedModelSettings(CAppSettings* settings) : ScopedService(CModelSettings::Slot(), settings) {}
};

} // namespace nb
