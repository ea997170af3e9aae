#include "RegKey.h"
#include "RegistryError.h"
#include "RegistryStore.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace nb;

namespace {

const QString kProduct = QStringLiteral("Software\\Firm\\Suite");

// Each test gets registry folders of its own.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("NB_REGISTRY_DIR");
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("NB_REGISTRY_DIR", m_old); }

    static void writeLayer(RegLayer layer, const QByteArray& text, RegHive hive = HKEY_LOCAL_MACHINE)
    {
        QDir().mkpath(RegistryStore::layerDirectory(layer));
        QFile f(RegistryStore::hiveFile(layer, hive));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static QByteArray readLayer(RegLayer layer, RegHive hive = HKEY_LOCAL_MACHINE)
    {
        QFile f(RegistryStore::hiveFile(layer, hive));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString text(const QString& path, const QString& name)
    {
        RegValue v;
        return RegistryStore::queryValue(HKEY_LOCAL_MACHINE, path, name, v) == ERROR_SUCCESS ? v.text() : QStringLiteral("<none>");
    }
    static QStringList valueNames(const QString& path)
    {
        std::vector<RegValue> values;
        RegistryStore::enumValues(HKEY_LOCAL_MACHINE, path, values);
        QStringList names;
        for (const RegValue& v : values)
            names << v.name;
        return names;
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
};

const QByteArray kSystemSeed = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite]\n"
                               "\"CfgSyntaxCheck\"=dword:00000002\n"
                               "\"LogoBitmapFile\"=\"logo.bmp\"\n"
                               "\"AutoLogin\"=\"Service\"\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Drivers]\n"
                               "\"Demo\"=\"/opt/norvi/libPescary.so\"\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Environment]\n"
                               "\"DL_PATH\"=\"/srv/dl\"\n"
                               "\"STD_PATH\"=\"/srv/std\"\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Environment\\Old]\n"
                               "\n";

} // namespace

TEST_F(RegistryStoreTest, LayerFolders)
{
    EXPECT_EQ(RegistryStore::layerDirectory(RegLayer::System), m_dir.path() + "/system");
    EXPECT_EQ(RegistryStore::hiveFile(RegLayer::User, HKEY_CURRENT_USER), m_dir.path() + "/user/HKEY_CURRENT_USER.reg");

    // Without the variable: /etc for the system, the XDG config home for the user.
    qunsetenv("NB_REGISTRY_DIR");
    test::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", "/home/someone/.cfg");
    EXPECT_EQ(RegistryStore::layerDirectory(RegLayer::System), QString("/etc/norvi/registry"));
    EXPECT_EQ(RegistryStore::layerDirectory(RegLayer::User), QString("/home/someone/.cfg/norvi/registry"));
}

TEST_F(RegistryStoreTest, ReadsTheUserLayerThenTheSystemLayerAndWritesTheUserLayer)
{
    writeLayer(RegLayer::System, kSystemSeed);
    RegValue v;
    ASSERT_EQ(RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kProduct, "cfgsyntaxcheck", v), ERROR_SUCCESS);
    EXPECT_EQ(v.dword(), 2u);

    EXPECT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromDWord("CfgSyntaxCheck", 0)), ERROR_SUCCESS);
    EXPECT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromString("CfgFile", "/p/a.cfg")), ERROR_SUCCESS);
    ASSERT_EQ(RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kProduct, "CfgSyntaxCheck", v), ERROR_SUCCESS);
    EXPECT_EQ(v.dword(), 0u);
    EXPECT_EQ(readLayer(RegLayer::System), kSystemSeed);
    ASSERT_EQ(RegistryStore::queryValue(RegLayer::User, HKEY_LOCAL_MACHINE, kProduct, "CfgFile", v), ERROR_SUCCESS);
    EXPECT_EQ(v.text(), QString("/p/a.cfg"));

    // Both layers in one list, each name once: the system layer's order, then the user's own.
    EXPECT_EQ(valueNames(kProduct), (QStringList{"CfgSyntaxCheck", "LogoBitmapFile", "AutoLogin", "CfgFile"}));
    QStringList keys;
    EXPECT_EQ(RegistryStore::enumSubkeys(HKEY_LOCAL_MACHINE, kProduct, keys), ERROR_SUCCESS);
    EXPECT_EQ(keys, (QStringList{"Drivers", "Environment"}));
    EXPECT_TRUE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\firm"));
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, "Software\\Other"));
    // The hives are apart.
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_CURRENT_USER, kProduct));
}

TEST_F(RegistryStoreTest, DriversLanguagesAndAutoLoginComeFromTheSystemLayerOnly)
{
    writeLayer(RegLayer::System, kSystemSeed);
    writeLayer(RegLayer::User, "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite]\n"
                               "\"AutoLogin\"=\"Intruder\"\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Drivers]\n"
                               "\"Demo\"=\"/tmp/evil.so\"\n"
                               "\"Extra\"=\"/tmp/extra.so\"\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Languages]\n"
                               "\"English\"=\"/tmp/lang.so,9\"\n"
                               "\n");
    EXPECT_EQ(text(kProduct, "AutoLogin"), QString("Service"));
    EXPECT_EQ(text(kProduct + "\\Drivers", "Demo"), QString("/opt/norvi/libPescary.so"));
    EXPECT_EQ(text(kProduct + "\\Drivers", "Extra"), QString("<none>"));
    EXPECT_EQ(valueNames(kProduct + "\\Drivers"), QStringList{"Demo"});
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct + "\\Languages"));
    QStringList keys;
    RegistryStore::enumSubkeys(HKEY_LOCAL_MACHINE, kProduct, keys);
    EXPECT_EQ(keys, (QStringList{"Drivers", "Environment"}));
    EXPECT_EQ(valueNames(kProduct), (QStringList{"CfgSyntaxCheck", "LogoBitmapFile", "AutoLogin"}));

    // Writes of them go to the system layer (which a tool run by the administrator may write).
    EXPECT_EQ(RegistryStore::writeLayer(HKEY_LOCAL_MACHINE, kProduct + "\\drivers"), RegLayer::System);
    EXPECT_EQ(RegistryStore::writeLayer(HKEY_LOCAL_MACHINE, kProduct, "autologin"), RegLayer::System);
    EXPECT_EQ(RegistryStore::writeLayer(HKEY_LOCAL_MACHINE, kProduct, "Language"), RegLayer::User);
    EXPECT_EQ(RegistryStore::writeLayer(HKEY_LOCAL_MACHINE, "Software\\Firm\\Languages"), RegLayer::System);
    EXPECT_EQ(RegistryStore::writeLayer(HKEY_CURRENT_USER, kProduct + "\\Drivers"), RegLayer::User);
    EXPECT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct + "\\Drivers", RegValue::fromString("HB7 - RS232", "/opt/libSaphet.so")),
              ERROR_SUCCESS);
    RegValue v;
    EXPECT_EQ(RegistryStore::queryValue(RegLayer::System, HKEY_LOCAL_MACHINE, kProduct + "\\Drivers", "HB7 - RS232", v), ERROR_SUCCESS);
    EXPECT_EQ(RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProduct + "\\Drivers", "HB7 - RS232"), ERROR_SUCCESS);
    EXPECT_EQ(valueNames(kProduct + "\\Drivers"), QStringList{"Demo"});
    EXPECT_FALSE(readLayer(RegLayer::System).contains("HB7"));
}

TEST_F(RegistryStoreTest, DeletingWhatTheSystemLayerHoldsKeepsItDeleted)
{
    writeLayer(RegLayer::System, kSystemSeed);
    const QString env = kProduct + "\\Environment";
    EXPECT_EQ(RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProduct, "LogoBitmapFile"), ERROR_SUCCESS);
    EXPECT_EQ(text(kProduct, "LogoBitmapFile"), QString("<none>"));
    EXPECT_EQ(RegistryStore::deleteValue(HKEY_LOCAL_MACHINE, kProduct, "LogoBitmapFile"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(valueNames(kProduct), (QStringList{"CfgSyntaxCheck", "AutoLogin"}));
    RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromString("LogoBitmapFile", "mine.bmp"));
    EXPECT_EQ(text(kProduct, "LogoBitmapFile"), QString("mine.bmp"));

    // A key replaced as a whole shows none of the system layer's values or subkeys.
    EXPECT_EQ(RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, env), ERROR_SUCCESS);
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, env));
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, env + "\\Old"));
    RegistryStore::setValue(HKEY_LOCAL_MACHINE, env, RegValue::fromString("LNG_PATH", "/lng"));
    EXPECT_EQ(valueNames(env), QStringList{"LNG_PATH"});
    QStringList keys;
    RegistryStore::enumSubkeys(HKEY_LOCAL_MACHINE, env, keys);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_EQ(readLayer(RegLayer::System), kSystemSeed);

    // Deleting the product key leaves what only the system layer decides.
    EXPECT_EQ(RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, kProduct), ERROR_SUCCESS);
    EXPECT_EQ(text(kProduct + "\\Drivers", "Demo"), QString("/opt/norvi/libPescary.so"));
    EXPECT_EQ(text(kProduct, "CfgSyntaxCheck"), QString("<none>"));
    EXPECT_EQ(RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, kProduct + "\\Nothing"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    RegistryStore::setValue(HKEY_LOCAL_MACHINE, "Software\\Firm\\Suite", RegValue::fromDWord("LogLevel", 1));
    RegistryStore::setValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\FIRM\\SUITE", RegValue::fromDWord("LOGLEVEL", 3));
    RegistryStore::createKey(HKEY_LOCAL_MACHINE, "software\\firm\\suite\\b");
    RegistryStore::createKey(HKEY_LOCAL_MACHINE, "software\\firm\\suite\\A");
    RegistryStore::createKey(HKEY_LOCAL_MACHINE, "software\\firm\\suite\\c");
    std::vector<RegValue> values;
    RegistryStore::enumValues(HKEY_LOCAL_MACHINE, "software\\FIRM\\suite", values);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, QString("LogLevel"));
    EXPECT_EQ(values[0].dword(), 3u);
    QStringList keys;
    RegistryStore::enumSubkeys(HKEY_LOCAL_MACHINE, kProduct, keys);
    EXPECT_EQ(keys, (QStringList{"A", "b", "c"}));
    EXPECT_TRUE(readLayer(RegLayer::User).contains("[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite]"));
}

TEST_F(RegistryStoreTest, AnExportDroppedIntoTheSystemLayerIsRead)
{
    QDir().mkpath(RegistryStore::layerDirectory(RegLayer::System));
    ASSERT_TRUE(QFile::copy(NB_TEST_FIXTURES "/registry/export.reg", RegistryStore::hiveFile(RegLayer::System, HKEY_LOCAL_MACHINE)));
    EXPECT_EQ(text("SOFTWARE\\Firm\\Suite", "CfgFile"), QString("C:\\Anlagen\\Demo \"neu\".cfg"));
    EXPECT_EQ(text("Software\\Firm\\Suite\\Drivers", "Demo"), QString("/opt/norvi/libPescary.so"));
}

TEST_F(RegistryStoreTest, BadNamesAndTheHiveItselfAreRefused)
{
    EXPECT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromString("a\nb", "x")), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegistryStore::createKey(HKEY_LOCAL_MACHINE, "Software\\x\ry"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, "\\\\"), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryStoreTest, ALayerThatCannotBeWrittenFailsTheWrite)
{
    // The system layer's folder is a regular file: its hive cannot be written by anybody, root
    // included.
    const QString dir = RegistryStore::layerDirectory(RegLayer::System);
    QDir().mkpath(QFileInfo(dir).absolutePath());
    {
        QFile blocker(dir);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct + "\\Drivers", RegValue::fromString("X", "y")),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(text(kProduct + "\\Drivers", "X"), QStringLiteral("<none>"));
    // The user layer goes on as before.
    EXPECT_TRUE(RegistryStore::isLayerWritable(RegLayer::User, HKEY_LOCAL_MACHINE));
    EXPECT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromDWord("Shown", 1)), ERROR_SUCCESS);
    RegValue shown;
    EXPECT_EQ(RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kProduct, "Shown", shown), ERROR_SUCCESS);
    EXPECT_EQ(shown.dword(), 1u);
}

TEST_F(RegistryStoreTest, TheSystemLayerIsWritableExactlyWhenItsFolderIs)
{
    QDir().mkpath(RegistryStore::layerDirectory(RegLayer::System));
    const QString dir = RegistryStore::layerDirectory(RegLayer::System);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool enforced = !QFileInfo(dir).isWritable();
    const long rc = RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct + "\\Drivers", RegValue::fromString("X", "y"));
    const bool writable = RegistryStore::isLayerWritable(RegLayer::System, HKEY_LOCAL_MACHINE);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Root writes whatever the permissions say.
    EXPECT_EQ(rc, enforced ? ERROR_ACCESS_DENIED : ERROR_SUCCESS);
    EXPECT_EQ(writable, !enforced);
    EXPECT_TRUE(RegistryStore::isLayerWritable(RegLayer::User, HKEY_LOCAL_MACHINE));
}

TEST_F(RegistryStoreTest, OpenKeysAndTheirRights)
{
    RegKey key;
    EXPECT_EQ(RegKey::open(HKEY_LOCAL_MACHINE, kProduct, KEY_READ, key), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(key.isNull());
    EXPECT_EQ(key.setValue(RegValue::fromDWord("x", 1)), ERROR_INVALID_HANDLE);
    ASSERT_EQ(RegKey::create(HKEY_LOCAL_MACHINE, kProduct, KEY_READ | KEY_WRITE, key), ERROR_SUCCESS);
    EXPECT_EQ(key.setValue(RegValue::fromDWord("x", 1)), ERROR_SUCCESS);

    RegKey reader;
    ASSERT_EQ(RegKey::open(HKEY_LOCAL_MACHINE, kProduct, KEY_READ, reader), ERROR_SUCCESS);
    RegValue v;
    EXPECT_EQ(reader.queryValue("X", v), ERROR_SUCCESS);
    EXPECT_EQ(reader.setValue(RegValue::fromDWord("x", 2)), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reader.deleteSubkey("Sub"), ERROR_ACCESS_DENIED);
    RegKey writer;
    ASSERT_EQ(RegKey::open(HKEY_LOCAL_MACHINE, kProduct, KEY_WRITE, writer), ERROR_SUCCESS);
    EXPECT_EQ(writer.queryValue("x", v), ERROR_ACCESS_DENIED);

    RegKey sub;
    EXPECT_EQ(key.createSubkey("Sub\\Deeper", KEY_ALL_ACCESS, sub), ERROR_SUCCESS);
    EXPECT_EQ(sub.path(), kProduct + "\\Sub\\Deeper");
    EXPECT_EQ(key.deleteSubkey("sub"), ERROR_SUCCESS);
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct + "\\Sub\\Deeper"));
    QStringList names;
    EXPECT_EQ(sub.enumSubkeys(names), ERROR_KEY_DELETED);
}

TEST_F(RegistryStoreTest, ErrorTextsInTheUsersLanguage)
{
    EXPECT_EQ(RegistryError::text(ERROR_ACCESS_DENIED, true), QString("Zugriff verweigert"));
    EXPECT_EQ(RegistryError::text(ERROR_FILE_NOT_FOUND, false), QString("The system cannot find the file specified."));
    EXPECT_EQ(RegistryError::text(4711, false), QString("Unknown error 4711."));
}

TEST_F(RegistryStoreTest, ThreadsWritingAtOnceLoseNothing)
{
    constexpr int kThreads = 6;
    constexpr int kEach = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < kEach; ++i) {
                const QString name = QStringLiteral("T%1_%2").arg(t).arg(i);
                if (RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromDWord(name, quint32(i))) != ERROR_SUCCESS)
                    ++failures;
                RegValue v;
                if (RegistryStore::queryValue(HKEY_LOCAL_MACHINE, kProduct, name, v) != ERROR_SUCCESS || v.dword() != quint32(i))
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(valueNames(kProduct).size(), kThreads * kEach);
}

TEST_F(RegistryStoreTest, ProcessesWritingAtOnceLoseNothingAndSeeEachOther)
{
    RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromString("CfgFile", "/first.cfg"));
    EXPECT_EQ(text(kProduct, "CfgFile"), QString("/first.cfg"));

    constexpr int kChildren = 4;
    constexpr int kEach = 20;
    std::vector<pid_t> pids;
    for (int c = 0; c < kChildren; ++c) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A process of its own: nothing cached from the parent.
            RegistryStore::clearCache();
            int bad = 0;
            for (int i = 0; i < kEach; ++i) {
                const QString name = QStringLiteral("P%1_%2").arg(c).arg(i);
                bad += RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromDWord(name, quint32(i))) != ERROR_SUCCESS;
            }
            if (c == 0)
                bad += RegistryStore::setValue(HKEY_LOCAL_MACHINE, kProduct, RegValue::fromString("CfgFile", "/second.cfg")) != ERROR_SUCCESS;
            _exit(bad == 0 ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(valueNames(kProduct).size(), kChildren * kEach + 1);
    EXPECT_EQ(text(kProduct, "CfgFile"), QString("/second.cfg"));
}
