#include "TestDriverProtocol.h"

#include "DriverModule.h"
#include "ResourceSource.h"
#include "TestDriverSettings.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace nb::test {

namespace {
constexpr unsigned kDescriptionString = 30100;
std::atomic<int> g_requests{0};
} // namespace

CTestDriverProtocol::CTestDriverProtocol(int bUseEcho) : CFrameProtocol(bUseEcho) {}

CTestDriverProtocol::~CTestDriverProtocol() = default;

int CTestDriverProtocol::RequestCount()
{
    return g_requests.load();
}

QString CTestDriverProtocol::GetDescription()
{
    return LoadResString(kDescriptionString);
}

void CTestDriverProtocol::AfterNew()
{
    m_pSettings = std::make_unique<CTestDriverSettings>(GetDriverConfig());
    ProtocolSettings::SetCurrent(m_pSettings.get());
    m_pSettings->Load();
}

void CTestDriverProtocol::BeforeDelete()
{
    if (ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings.reset();
}

int CTestDriverProtocol::Connect()
{
    int result = 0;
    if (m_pSettings) {
        m_pSettings->ReadCfgFile();
        m_pSettings->Load();
        result = m_pSettings->connectResult;
    }
    if (result == 0) {
        SetAnswerTime();
        m_bConnected = 1;
    }
    return result;
}

int CTestDriverProtocol::Disconnect()
{
    m_bConnected = 0;
    return 0;
}

int CTestDriverProtocol::IsConnected()
{
    if (!m_bConnected)
        return 0;
    return m_pSettings ? m_pSettings->connectedState : 1;
}

int CTestDriverProtocol::EditProperties()
{
    return 0;
}

uint16_t CTestDriverProtocol::word(int device, int id) const
{
    const auto it = m_words.find({device, id});
    return it != m_words.end() ? it->second : static_cast<uint16_t>(device * 1000 + id);
}

void CTestDriverProtocol::finishFrame(std::span<uint8_t> frame)
{
    frame[6] = frame[0] ^ frame[2] ^ frame[4];
    frame[7] = frame[1] ^ frame[3] ^ frame[5];
}

int CTestDriverProtocol::WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message)
{
    SingleLock lock(m_lock);
    ++g_requests;
    if (request.nKind == ProtocolRequest::Write && m_pSettings && m_pSettings->writeError)
        return m_pSettings->writeError;
    m_sent.fill(0);
    std::copy_n(message.begin(), std::min(message.size(), m_sent.size()), m_sent.begin());
    if (request.nKind == ProtocolRequest::Write)
        m_words[{request.nDeviceNr, request.nID}] = static_cast<uint16_t>((m_sent[4] << 8) | m_sent[5]);
    return 0;
}

int CTestDriverProtocol::ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer)
{
    SingleLock lock(m_lock);
    if (m_pSettings && m_pSettings->answerDelay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pSettings->answerDelay));
    if (request.nKind == ProtocolRequest::Read && m_pSettings && m_pSettings->readError)
        return m_pSettings->readError;
    if (answer.size() < kFrameSize)
        return kWrongAnswer;

    const int device = m_pSettings && m_pSettings->answeringDevice ? m_pSettings->answeringDevice : request.nDeviceNr;
    m_lastAnsweringDevice = device;
    std::array<uint8_t, kFrameSize> frame = m_sent;
    switch (request.nKind) {
    case ProtocolRequest::Read: {
        const int id = request.nIndex >= 0 ? request.nID + request.nIndex : request.nID;
        const uint16_t value = word(request.nDeviceNr, id);
        frame = {kCommandRead, static_cast<uint8_t>(device), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                 static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0, 0};
        finishFrame(frame);
        break;
    }
    case ProtocolRequest::Write: {
        const auto value = static_cast<uint16_t>(((frame[4] << 8) | frame[5]) + (m_pSettings ? m_pSettings->echoOffset : 0));
        frame[1] = static_cast<uint8_t>(device);
        frame[4] = static_cast<uint8_t>(value >> 8);
        frame[5] = static_cast<uint8_t>(value);
        finishFrame(frame);
        break;
    }
    case ProtocolRequest::LanguageText:
        break; // echoed as it was sent
    default:
        frame.fill(0);
        break;
    }
    std::fill(answer.begin(), answer.end(), 0);
    std::copy(frame.begin(), frame.end(), answer.begin());
    return 0;
}

int CTestDriverProtocol::GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                            uint16_t* pValue, uint16_t* pAnsweredId)
{
    if (request.nKind == ProtocolRequest::Read && request.nIndex >= 0) {
        // Word i of a block answers id + i; which device answered is judged per word.
        ProtocolRequest word = request;
        word.nID = request.nID + request.nIndex;
        return CFrameProtocol::GetValueFromAnswer(word, answer, pValue, pAnsweredId);
    }
    if (request.nKind != ProtocolRequest::LanguageText && answer.size() >= kFrameSize
        && answer[1] != static_cast<uint8_t>(request.nDeviceNr))
        return kWrongAnswer;
    return CFrameProtocol::GetValueFromAnswer(request, answer, pValue, pAnsweredId);
}

int CTestDriverProtocol::OnValueReceived(const ProtocolRequest& request, int /*nID*/, int /*nWord*/)
{
    return m_lastAnsweringDevice == request.nDeviceNr ? 0 : kRepeatBlock;
}

int CTestDriverProtocol::GetEventFromAnswer(const ProtocolRequest&, std::span<const uint8_t>, int* pDone)
{
    // The simulated devices keep no events.
    if (pDone)
        *pDone = 1;
    return 0;
}

void CTestDriverProtocol::PrepareEventBuffers(int /*nCount*/) {}

} // namespace nb::test
