#pragma once
// The communication manager's tests: a registry of the test's own with driver libraries
// registered in its system layer, a plant file, a message target that keeps what the polling
// thread posts, and the recording driver's log.
#include "BackgroundTask.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "com/ComManager.h"
#include "DriverTestSupport.h"
#include "MessageService.h"
#include "MessageTarget.h"
#include "ModelTestSupport.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <string>
#include <vector>

namespace nb::test {

inline const QString kDriversKey = kProductKey + QStringLiteral("\\Drivers");
inline const QString kRecordingDriver = QStringLiteral(NB_RECORDING_DRIVER);
inline const QString kNullFactoryDriver = QStringLiteral(NB_NULL_FACTORY_DRIVER);
inline const QString kNoFactoryDriver = QStringLiteral(NB_NO_FACTORY_DRIVER);
inline const QString kPescaryLibrary = QStringLiteral(NB_PESCARY);
inline const QString kTestDriverLibrary = QStringLiteral(NB_TEST_DRIVER_LIBRARY);

inline void registerDriver(const QString& name, const QString& path)
{
    RegistryFolder::set(RegLayer::System, kDriversKey, RegValue::fromString(name, path));
}

// Whether the library is still loaded in the process.
inline bool isLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

inline void pumpEvents(int ms = 20)
{
    QElapsedTimer t;
    t.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (t.elapsed() < ms);
}

// The main frame as the polling thread sees it: keeps every WM_TASKNOTIFY it handles.
class TaskMessages : public MessageTarget {
public:
    std::vector<PostedMessage> all;

    int count(int code, intptr_t lParam) const
    {
        int n = 0;
        for (const PostedMessage& m : all)
            n += m.wParam == code && m.lParam == lParam;
        return n;
    }
    int count(int code) const
    {
        int n = 0;
        for (const PostedMessage& m : all)
            n += m.wParam == code;
        return n;
    }
    std::vector<intptr_t> params(int code) const
    {
        std::vector<intptr_t> out;
        for (const PostedMessage& m : all)
            if (m.wParam == code)
                out.push_back(m.lParam);
        return out;
    }
    static intptr_t item(const void* p) { return reinterpret_cast<intptr_t>(p); }

protected:
    void handleMessage(const PostedMessage& m) override
    {
        EXPECT_EQ(m.message, WM_TASKNOTIFY);
        all.push_back(m);
    }
};

// The recording driver library, held open by the test so that its log outlives the manager's
// unloading.
class RecordingLog {
public:
    RecordingLog() : m_library(kRecordingDriver)
    {
        m_log = reinterpret_cast<int (*)(char*, int)>(m_library.symbol("RecordingDriverLog"));
        m_reset = reinterpret_cast<void (*)()>(m_library.symbol("RecordingDriverReset"));
        m_set = reinterpret_cast<void (*)(const char*, int)>(m_library.symbol("RecordingDriverSet"));
        if (m_reset)
            m_reset();
    }
    ~RecordingLog()
    {
        if (m_reset)
            m_reset();
    }

    std::vector<std::string> lines() const
    {
        std::string text(size_t(m_log(nullptr, 0)), '\0');
        m_log(text.data(), int(text.size()));
        text.resize(text.size() - 1);
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        return out;
    }
    // The lines that begin with prefix.
    std::vector<std::string> lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : lines())
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    int index(const std::string& line) const
    {
        const auto all = lines();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == line)
                return int(i);
        return -1;
    }
    void reset() { m_reset(); }
    void set(const char* key, int value) { m_set(key, value); }

private:
    LoadedDriver m_library;
    int (*m_log)(char*, int) = nullptr;
    void (*m_reset)() = nullptr;
    void (*m_set)(const char*, int) = nullptr;
};

// A device call of the recording driver.
inline bool isDeviceCall(const std::string& line)
{
    for (const char* op : {"ReadInteger", "WriteInteger", "ReadString", "WriteString", "ReadBlock",
                           "WriteLanguageText", "ReadEventMemory", "ResetEventMemory"})
        if (line.rfind(op, 0) == 0)
            return true;
    return false;
}

// A plant built in code: machines of tools, each with its status block registered as readable
// and a remote-control value of flags 0x0003 at id 5 that holds a word and counts as set.
struct PolledPlant : TestPlant {
    explicit PolledPlant(int devices, int machines = 1)
    {
        plant.SetNameText(QStringLiteral("Anlage"));
        for (int m = 0; m < machines; ++m)
            addMachine(QStringLiteral("M%1").arg(m + 1));
        for (int d = 0; d < devices; ++d) {
            CBaseTool* tool = addTool(d % machines, uint16_t(d + 1), QStringLiteral("Gerät %1").arg(d + 1));
            tool->GetStatusBlock()->SetFlags(VALUE_READABLE);
            auto* control = new TestUint(kControlId, VALUE_READABLE | VALUE_WRITABLE, tool);
            control->SetRaw(uint16_t(100 + d), 0, 0xFFFF);
            control->SetValid(1);
            tool->SetRemoteControlValue(control);
        }
    }
    CBaseValue* control(int d) const { return tools[size_t(d)]->GetRemoteControlValue(kControlId); }
    CBaseValueArray* block(int d) const { return tools[size_t(d)]->GetStatusBlock(); }
    void registerPolling(CComManager& manager) const
    {
        plant.SetVisualizationPolling(true, manager.GetRequestList());
        plant.SetRemoteControlPolling(true, manager.GetRequestList());
    }

    static constexpr uint16_t kControlId = 5;
};

// Plant file values shared by the tests: word images of 64 words, status block 40..47.
inline QByteArray plantFile(int comIdleSleep, int useEcho = 0, const QByteArray& more = QByteArray())
{
    return "[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n[global]\r\nComIdleSleep="
        + QByteArray::number(comIdleSleep) + "\r\nUseEcho=" + QByteArray::number(useEcho) + "\r\n" + more;
}

} // namespace nb::test
