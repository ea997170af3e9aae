#pragma once
#include "AppSettings.h"
#include "Archive.h"
#include "tree/ChoiceList.h"
#include "ContentArchive.h"
#include "com/DeviceAccess.h"
#include "ScopedSqliteBeforeOpen.h"
#include "tree/ModelClasses.h"
#include "tree/ModelSettings.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace nb::test {

// A plant file of the test's own in a temporary folder, read by settings that are installed
// for the model while the object lives.
class PlantSettings {
public:
    explicit PlantSettings(const QByteArray& content)
    {
        m_path = m_dir.path() + QStringLiteral("/plant.cfg");
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        m_settings = std::make_unique<CAppSettings>(QStringLiteral("Software\\ModelTest\\Norvi"));
        m_settings->SetIniFile(m_path);
        m_settings->ReloadConfigIds();
        m_inForce = std::make_unique<ScopedModelSettings>(m_settings.get());
        RegisterModelClasses();
    }
    // Word images of 64 words, status block 40..47.
    PlantSettings()
        : PlantSettings("[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n"
                        "[global]\r\nTestMode=0\r\n")
    {
    }
    PlantSettings(const PlantSettings&) = delete;
    PlantSettings& operator=(const PlantSettings&) = delete;

    CAppSettings& settings() { return *m_settings; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    void setGlobal(const char* key, int value)
    {
        m_settings->WriteIniString(QLatin1String(key), QString::number(value), QStringLiteral("global"));
    }
    QByteArray fileBytes() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<ScopedModelSettings> m_inForce;
};

// The communication manager as the values see it: words and texts per device, errors on
// demand, and a log of every call.
class FakeDeviceAccess : public CDeviceAccess {
public:
    struct Call {
        std::string op;
        int device = 0;
        int id = 0;
        int value = 0; // written word or count
        int mode = 0;  // write mode or conversion flag
        QByteArray bytes;
    };

    int ReadInteger(int device, int id, int* value) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"ReadInteger", device, id, 0, 0, {}});
        if (readResult != 0) {
            *value = 0x7777; // what a failing driver may leave behind
            return readResult;
        }
        if (deliverNothing)
            return 0;
        auto it = ints.find({device, id});
        *value = it == ints.end() ? 0 : it->second;
        return 0;
    }
    int WriteInteger(int device, int id, int value, int mode) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"WriteInteger", device, id, value, mode, {}});
        if (writeResult == 0)
            ints[{device, id}] = value;
        return writeResult;
    }
    int ReadString(int device, int id, char* buffer, int count, int convert) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"ReadString", device, id, count, convert, {}});
        if (readResult != 0)
            return readResult;
        if (deliverNothing)
            return 0;
        const QByteArray bytes = texts[{device, id}].leftJustified(count, '\0', true);
        std::copy_n(bytes.constData(), count, buffer);
        return 0;
    }
    int WriteString(int device, int id, const char* text, int count, int convert) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"WriteString", device, id, count, convert, QByteArray(text, count)});
        return writeResult;
    }
    int ReadBlock(int device, int firstId, uint16_t* words, int count) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"ReadBlock", device, firstId, count, 0, {}});
        if (readResult != 0)
            return readResult;
        if (deliverNothing)
            return 0;
        for (int i = 0; i < count; ++i) {
            auto it = ints.find({device, firstId + i});
            words[i] = it == ints.end() ? 0 : uint16_t(it->second);
        }
        return 0;
    }

    std::vector<Call> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void clearCalls()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    std::map<std::pair<int, int>, int> ints;
    std::map<std::pair<int, int>, QByteArray> texts;
    int readResult = 0;
    int writeResult = 0;
    // Reads succeed without touching the caller's buffer, as the demonstration driver answers.
    bool deliverNothing = false;

private:
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// A combo box or list as the model fills it.
class RecordingChoiceList : public CChoiceList {
public:
    void ResetContent() override
    {
        texts.clear();
        data.clear();
        selection = -1;
        ++resets;
    }
    int AddString(const QString& text, intptr_t itemData) override
    {
        texts.push_back(text);
        data.push_back(itemData);
        return int(texts.size()) - 1;
    }
    int GetCount() const override { return int(texts.size()); }
    void SetCurSel(int index) override { selection = index; }

    std::vector<QString> texts;
    std::vector<intptr_t> data;
    int selection = -1;
    int resets = 0;
};

inline QByteArray storeTree(const CObject* root, int32_t mask)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CContentArchive ar(&buffer, CArchive::store);
    ar.SetContentMask(mask);
    ar.WriteObject(root);
    ar.Close();
    return bytes;
}

// Loads the root object; the archive's mask is the one given (a stored plant replaces it).
template <typename T>
std::unique_ptr<T> loadTree(const QByteArray& bytes, int32_t mask = ARCHIVE_CONTENT_ALL, int32_t* maskAfter = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CContentArchive ar(&buffer, CArchive::load);
    ar.SetContentMask(mask);
    std::unique_ptr<T> root(ar.ReadObjectAs<T>());
    if (maskAfter)
        *maskAfter = ar.GetContentMask();
    ar.Close();
    return root;
}

inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(NB_TEST_FIXTURES "/model/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Byte strings for hand-made archive contents.
struct Bytes {
    QByteArray data;
    Bytes& b(int v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes& w(int v)
    {
        b(v & 0xFF);
        return b((v >> 8) & 0xFF);
    }
    Bytes& dw(uint32_t v)
    {
        w(int(v & 0xFFFF));
        return w(int(v >> 16));
    }
    Bytes& str(const char* s)
    {
        b(int(qstrlen(s)));
        data.append(s);
        return *this;
    }
    Bytes& newClass(const char* name, int schema)
    {
        w(0xFFFF).w(schema).w(int(qstrlen(name)));
        data.append(name);
        return *this;
    }
};

// The first time a store is about to open path, after its checks, path becomes a link to
// target: what a swap by someone else between check and open would leave.
class ScopedLinkSwap {
public:
    ScopedLinkSwap(const QString& path, const QString& target)
        : m_seam([this, path, target](const QString& name) {
              if (name != path || std::exchange(m_swapped, true))
                  return;
              QFile::remove(name);
              EXPECT_TRUE(QFile::link(target, name));
          })
    {
    }
    bool swapped() const { return m_swapped; }

private:
    bool m_swapped = false;
    ScopedSqliteBeforeOpen m_seam;
};

// What someone who may write the folder above does after the plant was opened: the folder goes
// aside and a link to target takes its name (owned by linkOwner when given: root gives it).
// Undone at the end, so that the temporary folders are removed as they were made.
class FolderSwap {
public:
    FolderSwap(const QString& folder, const QString& target, uid_t linkOwner = uid_t(-1))
        : m_folder(folder), m_target(target), m_owner(linkOwner)
    {
    }
    ~FolderSwap() { undo(); }
    FolderSwap(const FolderSwap&) = delete;
    FolderSwap& operator=(const FolderSwap&) = delete;

    void now()
    {
        if (m_done)
            return;
        m_done = QDir().rename(m_folder, aside()) && QFile::link(m_target, m_folder);
        EXPECT_TRUE(m_done) << m_folder.toStdString();
        if (m_done && m_owner != uid_t(-1)) {
            EXPECT_EQ(::lchown(QFile::encodeName(m_folder).constData(), m_owner, m_owner), 0);
        }
    }
    void undo()
    {
        if (!std::exchange(m_done, false))
            return;
        QFile::remove(m_folder);
        EXPECT_TRUE(QDir().rename(aside(), m_folder));
    }
    bool done() const { return m_done; }

private:
    QString aside() const { return m_folder + QStringLiteral(".aside"); }
    QString m_folder;
    QString m_target;
    uid_t m_owner;
    bool m_done = false;
};

} // namespace nb::test
