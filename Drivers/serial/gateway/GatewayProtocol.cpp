#include "GatewayProtocol.h"

#include "DriverModule.h"
#include "GatewaySettings.h"
#include "GatewaySettingsDlg.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SerialPort.h"

#include <QApplication>

#include <chrono>
#include <thread>

namespace nb {

namespace {

constexpr unsigned kDescriptionString = 17007;
// The caller's description buffer holds this many characters with the terminator.
constexpr qsizetype kDescriptionBuffer = 260;

void pause(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

CGatewayProtocol::CGatewayProtocol(int bUseEcho)
    : CGatewayProtocol(bUseEcho, std::make_unique<CSerialPort>())
{
}

CGatewayProtocol::CGatewayProtocol(int bUseEcho, std::unique_ptr<CSerialPort> port)
    : CKivProtocolASCII(bUseEcho),
      m_pPort(port ? std::move(port) : std::make_unique<CSerialPort>()),
      m_pDefaults(std::make_unique<CGatewaySettings>(nullptr))
{
}

CGatewayProtocol::~CGatewayProtocol()
{
    SingleLock lock(m_lock);
    m_pPort->Close();
    if (m_pSettings && ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
}

const CGatewaySettings& CGatewayProtocol::settings()
{
    return m_pSettings ? *m_pSettings : *m_pDefaults;
}

QString CGatewayProtocol::GetDescription()
{
    return LoadResString(kDescriptionString).left(kDescriptionBuffer - 1);
}

void CGatewayProtocol::AfterNew()
{
    SingleLock lock(m_lock);
    if (m_pSettings && ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings = std::make_unique<CGatewaySettings>(GetDriverConfig());
    ProtocolSettings::SetCurrent(m_pSettings.get());
    m_pSettings->Load();
}

void CGatewayProtocol::BeforeDelete()
{
    SingleLock lock(m_lock);
    if (ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings.reset();
}

int CGatewayProtocol::Connect()
{
    SingleLock lock(m_lock);
    SetAnswerTime();
    // A new connection has seen no status block yet.
    m_nStatusFlag = 0;
    const CGatewaySettings& s = settings();
    if (!m_pPort->Open(s.GetPort(), s.GetLineSettings())) {
        CLogSystem& log = GetLogSystem();
        if (log.IsEnabled(1))
            log.LogText(CLogSystem::KindPlain, 1,
                        QStringLiteral("CGatewayProtocol::Connect - port COM%1 not opened: %2")
                            .arg(s.GetPort())
                            .arg(m_pPort->GetLastErrorText()));
        return kConnectFailed;
    }
    return 0;
}

int CGatewayProtocol::Disconnect()
{
    SingleLock lock(m_lock);
    return m_pPort->Close() ? 0 : kNotConnected;
}

int CGatewayProtocol::IsConnected()
{
    if (!m_pPort->IsOpen())
        return 0;
    return IsAnswerExpired() ? 2 : 1;
}

int CGatewayProtocol::IsAnswerExpired()
{
    return IsAnswerOrStatusExpired();
}

int CGatewayProtocol::EditProperties()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CGatewaySettingsDlg dialog(GetDriverConfig(), QApplication::activeWindow());
    if (dialog.DoModal() == IDOK) {
        // The requests use what was just saved, the port from the next Connect on.
        SingleLock lock(m_lock);
        if (m_pSettings)
            m_pSettings->Load();
    }
    return 0;
}

int CGatewayProtocol::WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message)
{
    // Refused before anything is sent; a failed write is not repeated.
    if (!IsAddressable(request))
        return kNotAddressable;
    if (message.empty())
        return CSerialPort::kWriteFailed; // nothing was built
    const CGatewaySettings& s = settings();
    m_pPort->Purge();
    pause(s.GetWriteDelay());
    return m_pPort->Write(message, s.GetTimeoutWrite());
}

int CGatewayProtocol::ReadAnswer(const ProtocolRequest& /*request*/, std::span<uint8_t> answer)
{
    const CGatewaySettings& s = settings();
    return ReadAnswerLine(*m_pPort, answer, {s.GetTimeoutRead(), s.GetReadReply(), s.GetTimeoutReadNoAnswer()});
}

int CGatewayProtocol::GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                         uint16_t* pValue, uint16_t* pAnsweredId)
{
    const int ret = CKivProtocolASCII::GetValueFromAnswer(request, answer, pValue, pAnsweredId);
    if (ret != 0)
        pause(settings().GetTimeoutReadError());
    return ret;
}

int CGatewayProtocol::OnValueReceived(const ProtocolRequest& request, int nID, int nWord)
{
    return CheckStatusWord(request, nID, nWord, settings().GetVisValuesStartID());
}

} // namespace nb
