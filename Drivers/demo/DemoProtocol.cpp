#include "DemoProtocol.h"

#include "DemoSettings.h"
#include "DemoSettingsDlg.h"
#include "DriverModule.h"
#include "ResourceSource.h"

#include <QApplication>

#include <algorithm>
#include <cstring>

namespace nb {

namespace {
constexpr unsigned kDescriptionString = 21100;
// The caller's description buffer holds this many characters with the terminator.
constexpr qsizetype kDescriptionBuffer = 260;
} // namespace

CDemoProtocol::CDemoProtocol() : CFrameProtocol(1) {}

CDemoProtocol::~CDemoProtocol() = default;

QString CDemoProtocol::GetDescription()
{
    return LoadResString(kDescriptionString).left(kDescriptionBuffer - 1);
}

void CDemoProtocol::AfterNew()
{
    m_pSettings.reset();
    m_pSettings = std::make_unique<CDemoSettings>(GetDriverConfig());
    ProtocolSettings::SetCurrent(m_pSettings.get());
    m_pSettings->Load();
}

void CDemoProtocol::BeforeDelete()
{
    if (ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings.reset();
}

int CDemoProtocol::Connect()
{
    SetAnswerTime();
    m_bConnected = 1;
    return 0;
}

int CDemoProtocol::Disconnect()
{
    m_bConnected = 0;
    return 0;
}

int CDemoProtocol::IsConnected()
{
    return m_bConnected ? 1 : 0;
}

int CDemoProtocol::EditProperties()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CDemoSettingsDlg dialog(GetDriverConfig(), QApplication::activeWindow());
    dialog.DoModal();
    return 0;
}

int CDemoProtocol::WriteMessage(const ProtocolRequest& /*request*/, std::span<const uint8_t> message)
{
    m_lastMessageLength = std::min(message.size(), m_lastMessage.size());
    std::copy_n(message.begin(), m_lastMessageLength, m_lastMessage.begin());
    return 0;
}

int CDemoProtocol::ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer)
{
    // A write is answered with its own frame; everything else with nothing.
    if (request.nKind == ProtocolRequest::Write) {
        const size_t n = std::min(answer.size(), m_lastMessageLength);
        std::copy_n(m_lastMessage.begin(), n, answer.begin());
    }
    return 0;
}

int CDemoProtocol::GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                      uint16_t* pValue, uint16_t* pAnsweredId)
{
    if (request.nKind == ProtocolRequest::Write)
        return CFrameProtocol::GetValueFromAnswer(request, answer, pValue, pAnsweredId);
    return 0;
}

int CDemoProtocol::BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message, int* pLength)
{
    // A read frame carries 0 where a block read would carry its count.
    if (request.nKind == ProtocolRequest::Read)
        nValue = 0;
    return CFrameProtocol::BuildMessage(request, nValue, message, pLength);
}

int CDemoProtocol::GetEventFromAnswer(const ProtocolRequest& /*request*/, std::span<const uint8_t> /*answer*/,
                                      int* pDone)
{
    if (pDone)
        *pDone = 1;
    return 0;
}

int CDemoProtocol::CopyEvents(const ProtocolRequest& /*request*/, EventRecordTable* /*pTable*/, int /*nCount*/)
{
    return 0;
}

void CDemoProtocol::PrepareEventBuffers(int /*nCount*/) {}

} // namespace nb
