#include "CanBoardDirectory.h"
#include "RegistryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nb;

namespace {

const QString kKey = QStringLiteral("Software\\Norvi\\Main\\Tolvane");
const QString kBoards = kKey + QStringLiteral("\\Boards");

class CanBoardDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = qgetenv("NB_REGISTRY_DIR");
        qputenv("NB_REGISTRY_DIR", m_dir.path().toLocal8Bit());
        CanBoardDirectory::setRegistryKey(kKey);
    }
    void TearDown() override
    {
        CanBoardDirectory::setRegistryKey(QString());
        qputenv("NB_REGISTRY_DIR", m_old);
    }
    static void set(const QString& name, const QString& text)
    {
        ASSERT_EQ(RegistryStore::setValue(HKEY_LOCAL_MACHINE, kBoards, RegValue::fromString(name, text)), ERROR_SUCCESS);
    }

    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST_F(CanBoardDirectoryTest, ABoardsOwnValueThenTheDefaultValueThenTheBuiltInDefault)
{
    const auto address = [](const QString& board, int controller) {
        const std::optional<CanBusAddress> a = CanBoardDirectory::bus(board, controller);
        return a ? a->toString() : QStringLiteral("none");
    };
    EXPECT_EQ(address(QStringLiteral("100.0"), 0), QStringLiteral("virtualcan:tcp://127.0.0.1:35468/can0"));
    EXPECT_EQ(address(QStringLiteral("100.0"), 1), QStringLiteral("virtualcan:tcp://127.0.0.1:35468/can1"));
    EXPECT_EQ(address(QStringLiteral("100.0"), 2), QStringLiteral("none"));

    set(QStringLiteral("Default"), QStringLiteral("socketcan:can0"));
    set(QStringLiteral("100.1"), QStringLiteral("socketcan: can2 , can3"));
    EXPECT_EQ(address(QStringLiteral("100.0"), 0), QStringLiteral("socketcan:can0"));
    EXPECT_EQ(address(QStringLiteral("100.0"), 1), QStringLiteral("none"));
    EXPECT_EQ(address(QStringLiteral("100.1"), 1), QStringLiteral("socketcan:can3"));
    EXPECT_EQ(CanBoardDirectory::registeredBoards(), QStringList{QStringLiteral("100.1")});

    // A bad entry is an error, not the default.
    set(QStringLiteral("7"), QStringLiteral("can0"));
    set(QStringLiteral("8"), QStringLiteral("socketcan:can0,,can1"));
    for (const char* board : {"7", "8"}) {
        QString error;
        EXPECT_FALSE(CanBoardDirectory::lookup(QString::fromLatin1(board), &error)) << board;
        EXPECT_TRUE(error.contains(QStringLiteral("Boards"))) << error.toStdString();
    }

    // Without a key only the built-in default counts.
    CanBoardDirectory::setRegistryKey(QString());
    EXPECT_EQ(address(QStringLiteral("100.1"), 1), QStringLiteral("virtualcan:tcp://127.0.0.1:35468/can1"));
    EXPECT_TRUE(CanBoardDirectory::registeredBoards().isEmpty());
}

TEST_F(CanBoardDirectoryTest, AvailableBusesOnly)
{
    QString error;
    EXPECT_TRUE(CanBoardDirectory::isAvailable(CanBusAddress::virtualBus(1234)));
    EXPECT_FALSE(CanBoardDirectory::isAvailable(CanBusAddress{QStringLiteral("nosuchplugin"), QStringLiteral("can0")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nosuchplugin")));
    EXPECT_FALSE(CanBoardDirectory::isAvailable(CanBusAddress{QStringLiteral("socketcan"), QStringLiteral("nocan7")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nocan7")));
    EXPECT_FALSE(CanBoardDirectory::isAvailable(CanBusAddress{}, &error));
}

} // namespace
