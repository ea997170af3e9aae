#pragma once
// The document's tests: the demonstration installation copied into a folder of the test's own,
// a registry folder of its own, and a frame that records what the document asks of it.
#include "doc/DocumentFrame.h"
#include "doc/NorviDoc.h"

#include "AppSettings.h"
#include "BackgroundTask.h"
#include "DriverTestSupport.h"
#include "MessageTarget.h"
#include "ModulePath.h"
#include "alarms/AlarmManager.h"
#include "com/ComManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nb::test {

inline const QString kDemoFolder = QStringLiteral(NB_TEST_FIXTURES "/../../demo");
inline const QString kPescaryLibrary = QStringLiteral(NB_PESCARY);
inline const QString kRegDriver = QStringLiteral(NB_REGDRIVER);

inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

// The demonstration installation (plant, device files, pictures) in a folder of the test's own.
class DemoInstallation {
public:
    DemoInstallation()
    {
        QDirIterator it(kDemoFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = m_dir.filePath(QDir(kDemoFolder).relativeFilePath(source));
            QDir().mkpath(QFileInfo(target).path());
            EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString plant() const { return path(QStringLiteral("Demo.cfg")); }
    // Sets key=value in a section of one of its files, where the key stands.
    void set(const QString& file, const QByteArray& key, const QByteArray& value)
    {
        QByteArray text = readFile(path(file));
        const qsizetype at = text.indexOf("\n" + key + "=");
        ASSERT_GE(at, 0) << key.constData();
        const qsizetype end = text.indexOf('\r', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
        writeFile(path(file), text);
    }
    // An INSTALL.INI of the demonstration's product key with the given [Info] lines added.
    QString productInfo(const QByteArray& lines = {})
    {
        const QString file = path(QStringLiteral("INSTALL.INI"));
        writeFile(file, kInstallIni + lines);
        return file;
    }

private:
    QTemporaryDir m_dir;
};

// The check file of a test: a name of its own beside the program, removed afterwards.
class CheckFile {
public:
    explicit CheckFile(CAppSettings& settings)
        : m_name(QStringLiteral("cfgcheck_test_%1.log").arg(QCoreApplication::applicationPid()))
    {
        settings.SetRegString(QStringLiteral("CfgSyntaxCheckFile"), m_name);
        m_path = settings.GetCfgSyntaxCheckFile();
        QFile::remove(m_path);
    }
    ~CheckFile() { QFile::remove(m_path); }
    QString path() const { return m_path; }
    bool exists() const { return QFile::exists(m_path); }

private:
    QString m_name;
    QString m_path;
};

// The main frame as the document sees it: every call recorded in order, and a check that runs at
// each call with the state the document has then.
class RecordingFrame : public QWidget, public CDocumentFrame {
public:
    RecordingFrame() : m_com(m_target.ref(), kProductKey)
    {
        m_target.setHandler([this](const PostedMessage& m) {
            if (onMessage)
                onMessage(m);
        });
    }

    QWidget* GetFrameWindow() override { return this; }
    CComManager* GetComManager() override { return &m_com; }
    CAlarmManager* GetAlarmManager() override
    {
        record("alarms");
        return &m_alarms;
    }
    CViewNavigator* GetViewNavigator() override { return nullptr; }
    void UpdateAllViews(int hint) override { record("views " + std::to_string(hint)); }
    void ShowView(CBaseNode*, unsigned levelId) override { record("show " + std::to_string(levelId)); }
    void ResetNavigator(int fileKind) override { record("reset " + std::to_string(fileKind)); }
    void UpdateNavigator(int fileKind, CBasePlant*) override { record("navigate " + std::to_string(fileKind)); }
    void UpdateConnectionBitmap() override { record("bitmap"); }
    void SetDocumentTitle(const QString& title) override { record("title " + title.toStdString()); }

    CComManager& com() { return m_com; }
    CAlarmManager& alarms() { return m_alarms; }
    MessageTarget& target() { return m_target; }

    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;
    std::function<void(const PostedMessage&)> onMessage;

private:
    void record(const std::string& call)
    {
        calls.push_back(call);
        if (onCall)
            onCall(call);
    }

    // Declared first: the manager posts to it until it is gone.
    MessageTarget m_target;
    CComManager m_com;
    CAlarmManager m_alarms;
};

} // namespace nb::test
