// The modem simulator seen from the port's side of its terminal: the command dialogue, a call
// through to the gateway simulator, the escape to command mode, and the program with its
// standard-input commands.
#include "KivGatewaySimulator.h"
#include "ModemSimulator.h"
#include "SerialTestSupport.h"
#include "SerialTypes.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;
using sim::ModemSimulator;

namespace {

constexpr int kWaitMs = 20000;

// The port's side: the terminal opened raw, as a serial port opens it.
class Line {
public:
    explicit Line(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        termios t{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~Line() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void write(QByteArrayView bytes) { writeAll(m_fd, bytes); }
    QByteArray read(qsizetype n) { return readUpTo(m_fd, n, kWaitMs); }
    // Sends a line and takes what the modem answers: the echo and one answer.
    QByteArray command(const QByteArray& line, const QByteArray& answer)
    {
        write(line + '\r');
        const QByteArray expected = line + "\r\r\n" + answer + "\r\n";
        return read(expected.size());
    }

private:
    int m_fd;
};

class ModemSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gateway.start());
        m_gateway.addDevice(1);
        m_gateway.setWord(1, 12, 4711);
        m_modem.addNumber(QStringLiteral("0815"), m_gateway.devicePath());
        ASSERT_TRUE(m_modem.start()) << m_modem.error().toStdString();
    }

    ModemLinesFolder m_lines;
    sim::KivGatewaySimulator m_gateway;
    ModemSimulator m_modem;
};

TEST_F(ModemSimulatorTest, AnswersCommandsAndShowsItselfAttached)
{
    EXPECT_EQ(SerialModemLines::injected(m_modem.devicePath()), std::optional<unsigned>(MS_CTS_ON | MS_DSR_ON));
    Line line(m_modem.devicePath());
    EXPECT_EQ(line.command("ATH", "OK"), QByteArray("ATH\r\r\nOK\r\n"));
    EXPECT_EQ(line.command("HELLO", "ERROR"), QByteArray("HELLO\r\r\nERROR\r\n"));
    m_modem.injectFault(ModemSimulator::Fault::Error);
    EXPECT_EQ(line.command("ATZ", "ERROR"), QByteArray("ATZ\r\r\nERROR\r\n"));
    m_modem.setAttached(false);
    EXPECT_EQ(SerialModemLines::injected(m_modem.devicePath()), std::optional<unsigned>(0));
}

TEST_F(ModemSimulatorTest, ACallRelaysToTheFarEndUntilTheEscapeAndGoesOnAfterATO)
{
    Line line(m_modem.devicePath());
    EXPECT_EQ(line.command("ATDT0815", "CONNECT 9600"), QByteArray("ATDT0815\r\r\nCONNECT 9600\r\n"));
    EXPECT_TRUE(m_modem.hasCarrier());
    EXPECT_EQ(SerialModemLines::injected(m_modem.devicePath()),
              std::optional<unsigned>(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON));

    const QByteArray request = "KIVR1012+00001" + sim::KivGatewaySimulator::checkString("R1012+00001");
    line.write(request);
    const QByteArray answer = sim::KivGatewaySimulator::valueLine(0, 4711);
    EXPECT_EQ(line.read(answer.size()), answer);

    line.write("+++");
    ASSERT_TRUE(m_modem.waitForState(ModemSimulator::State::OnlineCommand, kWaitMs));
    EXPECT_EQ(line.read(6), QByteArray("\r\nOK\r\n"));
    EXPECT_EQ(line.command("ATO", "CONNECT 9600"), QByteArray("ATO\r\r\nCONNECT 9600\r\n"));
    line.write(request);
    EXPECT_EQ(line.read(answer.size()), answer);
    EXPECT_EQ(m_gateway.requestCount(), 2u);

    m_modem.dropCarrier();
    EXPECT_EQ(line.read(14), QByteArray("\r\nNO CARRIER\r\n"));
    EXPECT_FALSE(m_modem.hasCarrier());
    EXPECT_EQ(m_modem.state(), ModemSimulator::State::Command);
}

TEST_F(ModemSimulatorTest, ClosingThePortHangsUp)
{
    {
        Line line(m_modem.devicePath());
        EXPECT_EQ(line.command("P0815", "CONNECT 9600"), QByteArray("P0815\r\r\nCONNECT 9600\r\n"));
    }
    ASSERT_TRUE(m_modem.waitForState(ModemSimulator::State::Command, kWaitMs));
    EXPECT_EQ(m_modem.dtrHangUps(), 1);
    EXPECT_FALSE(m_modem.hasCarrier());
    // A new port starts in command mode.
    Line again(m_modem.devicePath());
    EXPECT_EQ(again.command("ATH", "OK"), QByteArray("ATH\r\r\nOK\r\n"));
}

TEST_F(ModemSimulatorTest, TheProgramTakesCommandsFromItsInput)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(NB_MODEMSIM), {QStringLiteral("--dial-delay"), QStringLiteral("0")});
    ASSERT_TRUE(program.waitForStarted(kWaitMs));
    ASSERT_TRUE(program.waitForReadyRead(kWaitMs));
    const QString path = QString::fromLocal8Bit(program.readLine()).trimmed();
    ASSERT_TRUE(path.startsWith(QStringLiteral("/dev/pts/"))) << path.toStdString();
    // The modem lines show what the input asked for.
    program.write("detach\n");
    EXPECT_TRUE(WaitUntil([&] { return SerialModemLines::injected(path) == std::optional<unsigned>(0); }, kWaitMs));
    program.write("attach\n");
    EXPECT_TRUE(WaitUntil([&] { return SerialModemLines::injected(path) == std::optional<unsigned>(MS_CTS_ON | MS_DSR_ON); },
                          kWaitMs));
    {
        // Any number reaches the built-in gateway, whose device 1 answers.
        Line line(path);
        EXPECT_EQ(line.command("ATD123", "CONNECT 9600"), QByteArray("ATD123\r\r\nCONNECT 9600\r\n"));
        line.write("KIVR1012+00001" + sim::KivGatewaySimulator::checkString("R1012+00001"));
        const QByteArray answer = sim::KivGatewaySimulator::valueLine(0, 0);
        EXPECT_EQ(line.read(answer.size()), answer);
    }
    program.write("quit\n");
    ASSERT_TRUE(program.waitForFinished(kWaitMs));
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
