#include "PseudoTerminal.h"
#include "RegistryStore.h"
#include "SerialPortMap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace nb;

namespace {

class SerialPortMapTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        RegistryStore::deleteKey(HKEY_LOCAL_MACHINE, SerialPortMap::kKey);
        RegistryStore::deleteKey(RegLayer::System, HKEY_LOCAL_MACHINE, SerialPortMap::kKey);
    }
    static void list(const QString& device, const QString& port)
    {
        ASSERT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, RegValue::fromString(device, port)),
                  ERROR_SUCCESS);
    }
};

TEST_F(SerialPortMapTest, PortsTheKeyDoesNotListAreTheStandardLines)
{
    EXPECT_EQ(SerialPortMap::devicePath(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(SerialPortMap::devicePath(9), QStringLiteral("/dev/ttyS8"));
    EXPECT_EQ(SerialPortMap::devicePath(0), QString());
    EXPECT_EQ(SerialPortMap::devicePath(-3), QString());
    EXPECT_EQ(SerialPortMap::portName(12), QStringLiteral("COM12"));
}

TEST_F(SerialPortMapTest, TheKeyListsDevicesByPathAsWindowsListsThem)
{
    list(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("com3"));
    list(QStringLiteral("relative/tty"), QStringLiteral("COM4"));
    list(QStringLiteral("/dev/ttyACM0"), QStringLiteral("COM31"));
    RegistryStore::setValue(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, RegValue::fromDWord(QStringLiteral("/dev/x"), 5));

    EXPECT_EQ(SerialPortMap::devicePath(3), QStringLiteral("/dev/ttyUSB0"));
    // Only absolute paths name devices; COM31 is not COM3.
    EXPECT_EQ(SerialPortMap::devicePath(4), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(SerialPortMap::devicePath(31), QStringLiteral("/dev/ttyACM0"));
    EXPECT_EQ(SerialPortMap::devicePath(5), QStringLiteral("/dev/ttyS4"));
}

TEST_F(SerialPortMapTest, SettingAPortReplacesWhatItListedBefore)
{
    list(QStringLiteral("/dev/old"), QStringLiteral("COM2"));
    list(QStringLiteral("/dev/other"), QStringLiteral("COM7"));
    ASSERT_TRUE(SerialPortMap::setDevicePath(2, QStringLiteral("/dev/pts/9")));
    EXPECT_EQ(SerialPortMap::devicePath(2), QStringLiteral("/dev/pts/9"));
    RegValue v;
    EXPECT_NE(RegistryStore::queryValue(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, QStringLiteral("/dev/old"), v),
              ERROR_SUCCESS);

    EXPECT_FALSE(SerialPortMap::setDevicePath(2, QStringLiteral("pts/9")));
    EXPECT_FALSE(SerialPortMap::setDevicePath(0, QStringLiteral("/dev/pts/9")));

    ASSERT_TRUE(SerialPortMap::removePort(2));
    EXPECT_EQ(SerialPortMap::devicePath(2), QStringLiteral("/dev/ttyS1"));
    EXPECT_EQ(SerialPortMap::devicePath(7), QStringLiteral("/dev/other"));
    EXPECT_TRUE(SerialPortMap::removePort(2));
}

TEST_F(SerialPortMapTest, PseudoTerminalsThatAreGoneAreDropped)
{
    sim::PseudoTerminal live;
    ASSERT_TRUE(live.open()) << live.error().toStdString();
    // A number far above any pseudo-terminal this machine has open.
    const QString gone = QStringLiteral("/dev/pts/987654");
    list(gone, QStringLiteral("COM6"));
    list(live.slavePath(), QStringLiteral("COM5"));
    // Unplugged now, perhaps back later.
    list(QStringLiteral("/dev/ttyUSB77"), QStringLiteral("COM8"));
    // Not the user's to drop.
    ASSERT_EQ(RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, SerialPortMap::kKey,
                                      RegValue::fromString(QStringLiteral("/dev/pts/987653"), QStringLiteral("COM7"))),
              ERROR_SUCCESS);

    EXPECT_EQ(SerialPortMap::removeStalePseudoTerminals(), QStringList{QStringLiteral("COM6")});
    EXPECT_EQ(SerialPortMap::devicePath(6), QStringLiteral("/dev/ttyS5"));
    EXPECT_EQ(SerialPortMap::devicePath(5), live.slavePath());
    EXPECT_EQ(SerialPortMap::devicePath(8), QStringLiteral("/dev/ttyUSB77"));
    EXPECT_EQ(SerialPortMap::devicePath(7), QStringLiteral("/dev/pts/987653"));
    EXPECT_TRUE(SerialPortMap::removeStalePseudoTerminals().isEmpty());

    // Once its terminal is closed, the live one goes the same way. Another process may get the
    // same number at once, so the test says which terminals are there.
    const QString path = live.slavePath();
    live.close();
    const auto present = [&](const QString& p) { return p != path && QFileInfo(p).exists(); };
    EXPECT_EQ(SerialPortMap::removeStalePseudoTerminals(present), QStringList{QStringLiteral("COM5")});
    EXPECT_EQ(SerialPortMap::devicePath(5), QStringLiteral("/dev/ttyS4"));
}

// An id no process can have: ids stay below pid_max.
qint64 unusedPid()
{
    QFile file(QStringLiteral("/proc/sys/kernel/pid_max"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// The process as it would have recorded itself; nullopt unless it is in the state asked for.
std::optional<SerialPortMap::Owner> ownerOf(qint64 pid, const SerialPortMap::Owner& me, const QByteArray& state)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 20 || (!state.isEmpty() && fields.at(0) != state))
        return std::nullopt;
    SerialPortMap::Owner owner = me;
    owner.pid = pid;
    owner.startTicks = fields.at(19).toULongLong();
    return owner;
}

// A child that has ended but is not collected yet, as a simulator killed a moment ago.
class Zombie {
public:
    Zombie()
    {
        m_pid = ::fork();
        if (m_pid == 0)
            ::_exit(0);
    }
    ~Zombie()
    {
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    // Once it has ended: its id and start time as it would have recorded them.
    std::optional<SerialPortMap::Owner> owner(const SerialPortMap::Owner& me) const
    {
        if (m_pid <= 0 || ::waitid(P_PID, id_t(m_pid), nullptr, WEXITED | WNOWAIT) != 0)
            return std::nullopt;
        return ownerOf(m_pid, me, "Z");
    }

private:
    pid_t m_pid = -1;
};

// A terminal number is reused at once, so an entry left by a simulator that ended may lead to
// a terminal another program holds now: the simulator recorded with the entry decides, not the
// path. Entries without a record are judged by their path, as before.
TEST_F(SerialPortMapTest, AnEntryIsJudgedByTheSimulatorThatListedIt)
{
    const auto me = SerialPortMap::Owner::self();
    ASSERT_TRUE(me.has_value());
    Zombie zombie;
    const auto zombieOwner = zombie.owner(*me);
    ASSERT_TRUE(zombieOwner.has_value());
    SerialPortMap::Owner reused = *me; // the id is another process's now
    reused.startTicks += 1;
    SerialPortMap::Owner ended = *me;
    ended.pid = unusedPid();
    ASSERT_GT(ended.pid, 0);
    SerialPortMap::Owner earlierBoot = *me;
    earlierBoot.bootId = QStringLiteral("00000000-0000-0000-0000-000000000000");
    SerialPortMap::Owner otherNamespace = *me; // a process this one cannot see
    otherNamespace.pidNamespace += 1;

    struct Case {
        const char* what;
        std::optional<SerialPortMap::Owner> owner;
        bool terminalPresent;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"its simulator runs", me, true, true},
        {"the simulator's id is another process's now", reused, true, false},
        {"the simulator has ended", ended, true, false},
        {"the simulator has ended, not collected yet", zombieOwner, true, false},
        {"listed before the last boot", earlierBoot, true, false},
        {"by a process in another namespace", otherNamespace, true, true},
        {"listed without a record (older version, by hand)", std::nullopt, true, true},
        {"its simulator runs, the terminal is gone", me, false, false},
        {"no record, the terminal is gone", std::nullopt, false, false},
    };
    // Every present entry leads to a live terminal, another program's in the stale cases.
    std::vector<std::unique_ptr<sim::PseudoTerminal>> terminals;
    std::vector<QString> paths;
    QStringList expectedDropped;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int port = int(i) + 1;
        QString path = QStringLiteral("/dev/pts/%1").arg(987600 + port);
        if (c.terminalPresent) {
            terminals.push_back(std::make_unique<sim::PseudoTerminal>());
            ASSERT_TRUE(terminals.back()->open()) << terminals.back()->error().toStdString();
            path = terminals.back()->slavePath();
        }
        paths.push_back(path);
        if (c.owner)
            ASSERT_TRUE(SerialPortMap::setDevicePath(port, path, *c.owner)) << c.what;
        else
            ASSERT_TRUE(SerialPortMap::setDevicePath(port, path)) << c.what;
        if (!c.kept)
            expectedDropped << SerialPortMap::portName(port);
    }
    // A record left by an earlier listing of the path under another port judges nothing.
    sim::PseudoTerminal leftOver;
    ASSERT_TRUE(leftOver.open());
    ASSERT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, SerialPortMap::kOwnerKey,
                                      RegValue::fromString(leftOver.slavePath(),
                                                           QStringLiteral("COM30 pid=%1 start=1 boot=%2 pidns=%3")
                                                               .arg(ended.pid)
                                                               .arg(me->bootId)
                                                               .arg(me->pidNamespace))),
              ERROR_SUCCESS);
    list(leftOver.slavePath(), QStringLiteral("COM31"));

    // The drivers pass over an entry whose simulator has ended.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int port = int(i) + 1;
        const bool ownerEnded = !c.kept && c.terminalPresent;
        EXPECT_EQ(SerialPortMap::devicePath(port),
                  ownerEnded ? QStringLiteral("/dev/ttyS%1").arg(port - 1) : paths[i])
            << c.what;
    }
    EXPECT_EQ(SerialPortMap::devicePath(31), leftOver.slavePath());

    QStringList dropped = SerialPortMap::removeStalePseudoTerminals();
    dropped.sort();
    expectedDropped.sort();
    EXPECT_EQ(dropped, expectedDropped);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int port = int(i) + 1;
        EXPECT_EQ(SerialPortMap::devicePath(port), c.kept ? paths[i] : QStringLiteral("/dev/ttyS%1").arg(port - 1))
            << c.what;
        RegValue record;
        const bool recorded = RegistryStore::queryValue(HKEY_LOCAL_MACHINE, SerialPortMap::kOwnerKey, paths[i], record)
                              == ERROR_SUCCESS;
        EXPECT_EQ(recorded, c.kept && c.owner.has_value()) << c.what;
    }
    EXPECT_EQ(SerialPortMap::devicePath(31), leftOver.slavePath());
    EXPECT_TRUE(SerialPortMap::removeStalePseudoTerminals().isEmpty());

    // The same path listed again without a record is judged by its path, not by the old record.
    ASSERT_TRUE(SerialPortMap::setDevicePath(2, paths[0], ended));
    ASSERT_TRUE(SerialPortMap::setDevicePath(2, paths[0]));
    EXPECT_EQ(SerialPortMap::devicePath(2), paths[0]);
}

// A simulator that ends takes away its own entry only: the port may have been listed again by
// another one since.
TEST_F(SerialPortMapTest, ASimulatorTakesAwayOnlyItsOwnEntry)
{
    const auto me = SerialPortMap::Owner::self();
    ASSERT_TRUE(me.has_value());
    // Another simulator that runs.
    const auto other = ownerOf(::getppid(), *me, QByteArray());
    ASSERT_TRUE(other.has_value());
    const QString mine = QStringLiteral("/dev/pts/987700");
    const QString theirs = QStringLiteral("/dev/pts/987701");

    struct Case {
        const char* what;
        std::function<void()> since;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"nobody listed it since", [] {}, QStringLiteral("/dev/ttyS3")},
        {"another terminal listed since", [&] { SerialPortMap::setDevicePath(4, theirs, *other); }, theirs},
        {"the same terminal listed by another simulator",
         [&] { SerialPortMap::setDevicePath(4, mine, *other); }, mine},
        {"the same terminal listed without a record", [&] { SerialPortMap::setDevicePath(4, mine); }, mine},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SerialPortMap::setOwnDevicePath(4, mine)) << c.what;
        c.since();
        EXPECT_TRUE(SerialPortMap::removeOwnDevicePath(4, mine)) << c.what;
        EXPECT_EQ(SerialPortMap::devicePath(4), c.expected) << c.what;
        ASSERT_TRUE(SerialPortMap::removePort(4));
    }
}

} // namespace
