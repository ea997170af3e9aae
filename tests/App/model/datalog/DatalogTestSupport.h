#pragma once
// What the data-logging tests share: settings whose status block is 40..55 and whose
// data-logging folder and registry values are the test's own, a document around a plant, and
// the recording fixtures.
#include "ModelTestSupport.h"
#include "datalog/RecordingDocument.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nb::test {

class DatalogSettings : public PlantSettings {
public:
    DatalogSettings()
        : PlantSettings("[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=16\r\n"
                        "[global]\r\nTestMode=0\r\n")
    {
        m_dataFolder = folder() + QStringLiteral("/dl");
        QDir().mkpath(m_dataFolder);
        settings().RegistryKey().SetString(QStringLiteral("Environment"), QStringLiteral("DL_PATH"), m_dataFolder);
    }
    ~DatalogSettings()
    {
        settings().RegistryKey().DeleteSubkey(QStringLiteral("Environment"));
        for (const char* name : {"DataLoggingRate", "DataLoggingTime", "DataLoggingAutostart", "DataLoggingAutosave",
                                 "DataLoggingAutosaveFile"})
            settings().RegistryKey().DeleteValue(QLatin1String(name));
    }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    QString dataFolder() const { return m_dataFolder; }

private:
    QString m_dataFolder;
};

// A document around a plant that counts the samples it is asked for and can hold a sample
// until the test lets it go.
class TestDocument : public CRecordingDocument {
public:
    explicit TestDocument(CBasePlant* plant) : m_plant(plant) {}
    CBasePlant* GetPlant() const override { return m_plant; }
    void TakeSample(int kind) override
    {
        {
            std::unique_lock lock(m_mutex);
            if (m_entered == 0)
                m_firstEntry = std::chrono::steady_clock::now();
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_held; });
        }
        CRecordingDocument::TakeSample(kind);
        kinds.push(kind);
        sampleNice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
        ++samples;
    }
    // Samples that start from now on wait until it is let go: by release() or, on every way out
    // of the test (a failed assertion too), by its destructor, so that the logger's destructor,
    // which waits for its thread, never waits for a sample nobody lets go.
    class Hold {
    public:
        explicit Hold(TestDocument& document) : m_document(document)
        {
            std::lock_guard lock(document.m_mutex);
            document.m_held = true;
            m_enteredBefore = document.m_entered;
        }
        ~Hold() { release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // The samples that had entered when the hold was set, read together with setting it:
        // every sample entering after these is held.
        int enteredBefore() const { return m_enteredBefore; }
        void release()
        {
            std::lock_guard lock(m_document.m_mutex);
            m_document.m_held = false;
            m_document.m_changed.notify_all();
        }

    private:
        TestDocument& m_document;
        int m_enteredBefore = 0;
    };
    int Entered() const
    {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }
    // When the first sample was asked for (meaningful once Entered() is not 0).
    std::chrono::steady_clock::time_point FirstEntry() const
    {
        std::lock_guard lock(m_mutex);
        return m_firstEntry;
    }

    struct Kinds {
        void push(int kind)
        {
            std::lock_guard lock(mutex);
            seen.push_back(kind);
        }
        std::vector<int> all() const
        {
            std::lock_guard lock(mutex);
            return seen;
        }
        mutable std::mutex mutex;
        std::vector<int> seen;
    } kinds;
    std::atomic<int> samples{0};
    // The niceness of the thread that took the last sample.
    std::atomic<int> sampleNice{0};

private:
    CBasePlant* m_plant;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_entered = 0;
    std::chrono::steady_clock::time_point m_firstEntry;
};

inline QString recordingFixture(const char* name)
{
    return QStringLiteral(NB_TEST_FIXTURES "/recording/") + QLatin1String(name);
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The words of one recorded value over the whole recording, with their time stamps.
inline std::vector<uint16_t> recordedWords(const CBaseTool* tool, uint16_t id, std::vector<double>* times = nullptr)
{
    int position = -1;
    int count = 0;
    int width = 0;
    if (!tool->ReadRecordedChannel(id, position, nullptr, nullptr, &count, &width) || width == 0)
        return {};
    std::vector<uint16_t> words(size_t(count), 0);
    std::vector<double> stamps(size_t(count / width), 0.0);
    position = -1;
    if (!tool->ReadRecordedChannel(id, position, words.data(), stamps.data(), &count, &width))
        return {};
    words.resize(size_t(count));
    if (times)
        *times = stamps;
    return words;
}

} // namespace nb::test
