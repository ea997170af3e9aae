#include "KivGatewaySimulator.h"
#include "RegistryStore.h"
#include "SerialDevice.h"
#include "SerialPortMap.h"
#include "SerialTestSupport.h"

#include <QProcess>

#include <vector>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;
using sim::KivGatewaySimulator;

namespace {

QByteArray request(const QByteArray& body)
{
    return "KIV" + body + KivGatewaySimulator::checkString(body);
}

// A serial line to the simulator, as a port opens it.
class Line {
public:
    explicit Line(const QString& path)
    {
        EXPECT_TRUE(m_device.open(path)) << path.toStdString();
        EXPECT_TRUE(m_device.setState(SerialLineState()));
    }
    void send(QByteArrayView bytes) { writeAll(m_device.handle(), bytes); }
    // Everything up to the n-th carriage return.
    QByteArray lines(int n, int timeoutMs = 5000)
    {
        while (m_input.count('\r') < n) {
            const QByteArray more = readUpTo(m_device.handle(), 1, timeoutMs);
            if (more.isEmpty())
                break;
            m_input += more;
        }
        qsizetype end = -1;
        for (int i = 0; i < n; ++i)
            end = m_input.indexOf('\r', end + 1);
        const QByteArray got = m_input.left(end + 1);
        m_input.remove(0, end + 1);
        return got;
    }

private:
    SerialDevice m_device;
    QByteArray m_input;
};

class KivGatewaySimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.start()) << m_gateway.error().toStdString();
        m_gateway.addDevice(1);
        m_gateway.setStatus(1, true, 0x0040);
        m_gateway.setWord(1, 901, 7);
    }

    KivGatewaySimulator m_gateway;
};

TEST_F(KivGatewaySimulatorTest, AnswersEachRequestAsTheGatewayDoes)
{
    Line line(m_gateway.devicePath());
    struct Case {
        QByteArray request;
        QByteArray answer;
    } cases[] = {
        {request("R1900+00002"), KivGatewaySimulator::valueLine(0, 0x8040) + KivGatewaySimulator::valueLine(1, 7)},
        {request("W1901+65535"), KivGatewaySimulator::valueLine(0, 65535)},
        {request("R1901+00001"), KivGatewaySimulator::valueLine(0, 65535)},
        {request("T0040Pump 1"), KivGatewaySimulator::valueLine(0, 0)},
        {request("r0385000101"), KivGatewaySimulator::valueLine(0, 65535)},
        {request("w0385002A01"), KivGatewaySimulator::valueLine(0, 42)},
        {request("R2900+00001"), "ERR 2\r"},
        {QByteArray("KIVR1900+00001!!"), "ERR 1\r"},
    };
    for (const Case& c : cases) {
        line.send(c.request);
        EXPECT_EQ(line.lines(int(c.answer.count('\r'))), c.answer) << c.request.toStdString();
    }
    EXPECT_EQ(m_gateway.textPiece(1, 40), QByteArray("Pump"));
    EXPECT_EQ(m_gateway.requestCount(), std::size(cases));
    EXPECT_EQ(KivGatewaySimulator::valueLine(5, 123), QByteArray("5:+00123;!T\r"));
}

TEST_F(KivGatewaySimulatorTest, FindsRequestsInNoiseAndInPieces)
{
    Line line(m_gateway.devicePath());
    const QByteArray read = request("R1901+00001");
    line.send("xxKI\r\nKIVQ" + read.left(5));
    line.send(read.mid(5));
    EXPECT_EQ(line.lines(1), KivGatewaySimulator::valueLine(0, 7));
    // A request cut off by the next one is dropped.
    line.send(read.left(9) + read);
    EXPECT_EQ(line.lines(1), KivGatewaySimulator::valueLine(0, 7));
    ASSERT_TRUE(m_gateway.waitForRequests(2, 5000));
    EXPECT_EQ(m_gateway.requests(), (std::vector<QByteArray>{read, read}));
    EXPECT_TRUE(m_gateway.garbage().startsWith("xxKI\r\nKIVQ"));
}

TEST_F(KivGatewaySimulatorTest, EventLinesEndWithEnd)
{
    m_gateway.setEventMemoryId(1, 300);
    m_gateway.setEvents(1, {KivGatewaySimulator::Event{'A', {5, 23, 3, 15, 10, 30, 45}}});
    Line line(m_gateway.devicePath());
    line.send(request("W1300+00001"));
    const QByteArray body = "0001:41 05 17 03 0F 0A 1E 2D 00 00 00 00;";
    EXPECT_EQ(line.lines(2), body + KivGatewaySimulator::checkString(body) + "\rend\r");
    line.send(request("W1300+00002"));
    EXPECT_EQ(line.lines(1), KivGatewaySimulator::valueLine(0, 2));
    EXPECT_EQ(m_gateway.eventCount(1), 0u);
}

TEST(KivSimProgramTest, ListsItsDeviceAsTheComPortWhileItRuns)
{
    QProcess sim;
    sim.start(QStringLiteral(NB_KIVSIM), {QStringLiteral("--port"), QStringLiteral("4"), QStringLiteral("--devices"),
                                          QStringLiteral("1,3")});
    ASSERT_TRUE(sim.waitForStarted());
    ASSERT_TRUE(sim.waitForReadyRead(10000)) << sim.readAllStandardError().toStdString();
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_TRUE(path.startsWith(QStringLiteral("/dev/pts/"))) << path.toStdString();
    EXPECT_EQ(SerialPortMap::devicePath(4), path);

    {
        Line line(path);
        line.send(request("R3900+00001"));
        EXPECT_EQ(line.lines(1), KivGatewaySimulator::valueLine(0, 0x8002));
    }

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_EQ(SerialPortMap::devicePath(4), QStringLiteral("/dev/ttyS3"));

    QProcess bad;
    bad.start(QStringLiteral(NB_KIVSIM), {QStringLiteral("--devices"), QStringLiteral("0")});
    ASSERT_TRUE(bad.waitForFinished(10000));
    EXPECT_EQ(bad.exitCode(), 2);
}

TEST(KivSimProgramTest, AStartDropsTheEntryOfASimulatorThatWasKilled)
{
    auto start = [](QProcess& sim, const QString& port) {
        sim.start(QStringLiteral(NB_KIVSIM), {QStringLiteral("--port"), port});
        if (!sim.waitForStarted() || !sim.waitForReadyRead(10000))
            return QString();
        return QString::fromLocal8Bit(sim.readLine()).trimmed();
    };
    QProcess killed;
    const QString killedPath = start(killed, QStringLiteral("5"));
    ASSERT_FALSE(killedPath.isEmpty()) << killed.readAllStandardError().toStdString();
    ASSERT_EQ(SerialPortMap::devicePath(5), killedPath);
    // One that keeps running beside the others keeps its entry.
    QProcess running;
    const QString runningPath = start(running, QStringLiteral("6"));
    ASSERT_FALSE(runningPath.isEmpty()) << running.readAllStandardError().toStdString();
    // No chance to take its entry away. Its terminal number may go to any program at once,
    // even to the next simulator: the entry is judged by the simulator that made it.
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    EXPECT_EQ(SerialPortMap::devicePath(5), QStringLiteral("/dev/ttyS4"));

    QProcess next;
    const QString path = start(next, QStringLiteral("4"));
    ASSERT_FALSE(path.isEmpty()) << next.readAllStandardError().toStdString();
    EXPECT_EQ(SerialPortMap::devicePath(4), path);
    EXPECT_EQ(SerialPortMap::devicePath(6), runningPath);
    next.terminate();
    ASSERT_TRUE(next.waitForFinished(10000));
    EXPECT_TRUE(next.readAllStandardError().contains("COM5 listed a pseudo-terminal of a simulator that ended"));
    std::vector<RegValue> values;
    RegistryStore::enumValues(HKEY_LOCAL_MACHINE, SerialPortMap::kKey, values);
    for (const RegValue& v : values)
        EXPECT_NE(v.text(), QStringLiteral("COM5")) << v.name.toStdString();
    EXPECT_EQ(SerialPortMap::devicePath(4), QStringLiteral("/dev/ttyS3"));
    EXPECT_EQ(SerialPortMap::devicePath(6), runningPath);

    running.terminate();
    ASSERT_TRUE(running.waitForFinished(10000));
    EXPECT_EQ(SerialPortMap::devicePath(6), QStringLiteral("/dev/ttyS5"));
}

} // namespace
