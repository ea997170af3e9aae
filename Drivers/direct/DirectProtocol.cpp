#include "DirectProtocol.h"

#include "DirectSettings.h"
#include "DirectSettingsDlg.h"
#include "DriverModule.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SerialPort.h"


#include <QApplication>

#include <chrono>
#include <thread>
#include <vector>

namespace nb {

namespace {

constexpr unsigned kDescriptionString = 18100;
// The caller's description buffer holds this many characters with the terminator.
constexpr qsizetype kDescriptionBuffer = 260;
// The request's seventh field marks a block read.
constexpr int32_t kBlockRequest = 1;

void pause(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool isBlockRequest(const ProtocolRequest& request)
{
    return request.nKind == ProtocolRequest::Read && request.nReserved == kBlockRequest;
}

} // namespace

CDirectProtocol::CDirectProtocol(int bUseEcho) : CDirectProtocol(bUseEcho, std::make_unique<CSerialPort>()) {}

CDirectProtocol::CDirectProtocol(int bUseEcho, std::unique_ptr<CSerialPort> port)
    : CFrameProtocol(bUseEcho),
      m_pPort(port ? std::move(port) : std::make_unique<CSerialPort>()),
      m_pDefaults(std::make_unique<CDirectSettings>(nullptr))
{
}

CDirectProtocol::~CDirectProtocol()
{
    SingleLock lock(m_lock);
    m_pPort->Close();
    if (m_pSettings && ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
}

const CDirectSettings& CDirectProtocol::settings()
{
    return m_pSettings ? *m_pSettings : *m_pDefaults;
}

QString CDirectProtocol::GetDescription()
{
    return LoadResString(kDescriptionString).left(kDescriptionBuffer - 1);
}

void CDirectProtocol::AfterNew()
{
    SingleLock lock(m_lock);
    if (m_pSettings && ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings = std::make_unique<CDirectSettings>(GetDriverConfig());
    ProtocolSettings::SetCurrent(m_pSettings.get());
    m_pSettings->Load();
}

void CDirectProtocol::BeforeDelete()
{
    SingleLock lock(m_lock);
    if (ProtocolSettings::GetCurrent() == m_pSettings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_pSettings.reset();
}

int CDirectProtocol::Connect()
{
    SingleLock lock(m_lock);
    SetAnswerTime();
    const CDirectSettings& s = settings();
    if (!m_pPort->Open(s.GetPort(), s.GetLineSettings())) {
        CLogSystem& log = GetLogSystem();
        if (log.IsEnabled(1))
            log.LogText(CLogSystem::KindPlain, 1,
                        QStringLiteral("CDirectProtocol::Connect - port COM%1 not opened: %2")
                            .arg(s.GetPort())
                            .arg(m_pPort->GetLastErrorText()));
        return kConnectFailed;
    }
    return 0;
}

int CDirectProtocol::Disconnect()
{
    SingleLock lock(m_lock);
    return m_pPort->Close() ? 0 : kNotConnected;
}

int CDirectProtocol::IsConnected()
{
    if (!m_pPort->IsOpen())
        return 0;
    return IsAnswerExpired() ? 2 : 1;
}

int CDirectProtocol::EditProperties()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CDirectSettingsDlg dialog(GetDriverConfig(), QApplication::activeWindow());
    if (dialog.DoModal() == IDOK) {
        // The requests use what was just saved, the port from the next Connect on.
        SingleLock lock(m_lock);
        if (m_pSettings)
            m_pSettings->Load();
    }
    return 0;
}

int CDirectProtocol::BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message,
                                  int* pLength)
{
    if (request.nKind != ProtocolRequest::Read)
        return CFrameProtocol::BuildMessage(request, nValue, message, pLength);
    if (!isBlockRequest(request))
        return CFrameProtocol::BuildMessage(request, 0, message, pLength);
    // A block request goes to whichever device is on the cable.
    ProtocolRequest block = request;
    block.nDeviceNr = 0;
    return CFrameProtocol::BuildMessage(block, nValue, message, pLength);
}

int CDirectProtocol::WriteMessage(const ProtocolRequest& /*request*/, std::span<const uint8_t> message)
{
    if (message.empty())
        return CSerialPort::kWriteFailed; // nothing was built
    const CDirectSettings& s = settings();
    m_pPort->Purge();
    pause(s.GetWriteDelay());
    return m_pPort->Write(message, s.GetTimeoutWrite());
}

int CDirectProtocol::readByte(std::span<uint8_t> answer, size_t position, int& waits)
{
    const CDirectSettings& s = settings();
    for (;;) {
        const int ret = m_pPort->Read(answer.subspan(position, 1), s.GetTimeoutRead());
        if (ret == 0)
            return 0;
        if (--waits <= 0)
            return ret;
        pause(s.GetTimeoutReadNoAnswer());
    }
}

int CDirectProtocol::ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer)
{
    std::fill(answer.begin(), answer.end(), uint8_t{0});
    const bool event = request.nKind == ProtocolRequest::EventMemory;
    const bool block = isBlockRequest(request);
    size_t expected = event ? kEventAnswerSize : kFrameSize;
    int waits = std::max(settings().GetReadReply(), 1);
    bool acknowledgeSkipped = false;

    size_t position = 0;
    while (position < expected) {
        if (expected > answer.size())
            return CSerialPort::kReadFailed; // the answer would not fit
        const int ret = readByte(answer, position, waits);
        if (ret != 0)
            return ret;
        ++position;

        if (event && position == 1 && request.nAnswerCount == 0 && !acknowledgeSkipped
            && answer[0] == kEventAcknowledge) {
            // The request's acknowledgement comes before the first event answer.
            for (; position < kFrameSize; ++position) {
                const int r = readByte(answer, position, waits);
                if (r != 0)
                    return r;
            }
            acknowledgeSkipped = true;
            std::fill(answer.begin(), answer.end(), uint8_t{0});
            position = 0;
            continue;
        }
        if (block && position == kBlockHeaderSize && answer[0] == kBlockMark)
            expected = kBlockOverhead + 2 * static_cast<size_t>((answer[4] << 8) | answer[5]);
    }
    // A block answer with fewer words than asked for is read to its end, so that nothing of it
    // is left for the next request, and refused like one with more: the words it lacks would
    // keep what they held.
    if (block && answer[0] == kBlockMark && expected != answer.size())
        return CSerialPort::kReadFailed;
    SetAnswerTime();
    return 0;
}

int CDirectProtocol::GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                        uint16_t* pValue, uint16_t* pAnsweredId)
{
    const int ret = CFrameProtocol::GetValueFromAnswer(request, answer, pValue, pAnsweredId);
    if (ret != 0)
        pause(settings().GetTimeoutReadError());
    return ret;
}

int CDirectProtocol::GetEventFromAnswer(const ProtocolRequest& /*request*/, std::span<const uint8_t> answer,
                                        int* pDone)
{
    if (answer.size() < kEventAnswerSize)
        return kWrongCheck;
    uint8_t even = 0;
    uint8_t odd = 0;
    for (size_t i = 0; i < 16; i += 2) {
        even ^= answer[i];
        odd ^= answer[i + 1];
    }
    if (answer[16] != even || answer[17] != odd)
        return kWrongCheck;

    if (answer[0] == 0 && answer[1] == kCodeNormal && answer[2] == 0) {
        if (pDone)
            *pDone = 1;
        return 0;
    }
    auto entryAt = [&](size_t offset) {
        EventEntry entry;
        entry.valid = 1;
        entry.sequence = answer[offset];
        entry.code = answer[offset + 1];
        std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(offset) + 2, 6, entry.data);
        return entry;
    };
    SingleLock lock(m_eventBufferLock);
    if (StoreEventFrame(entryAt(0)))
        StoreEventFrame(entryAt(kFrameSize));
    return 0;
}

int CDirectProtocol::ReadBlock(int nDeviceNr, int nID, std::span<uint16_t> words, int nCount)
{
    const int count = static_cast<int>(
        std::min<size_t>({static_cast<size_t>(std::max(nCount, 0)), words.size(), size_t{0xFFFF}}));
    if (count == 0)
        return 0;

    ProtocolRequest request;
    request.nKind = ProtocolRequest::Read;
    request.nDeviceNr = nDeviceNr;
    request.nID = nID;
    request.nIndex = -1;
    request.nReserved = kBlockRequest;

    uint8_t message[kFrameSize] = {};
    int length = 0;
    BuildMessage(request, count, message, &length);
    std::vector<uint8_t> answer(kBlockOverhead + 2 * static_cast<size_t>(count));

    SingleLock lock(m_lock);
    int ret = WriteMessage(request, std::span<const uint8_t>(message, static_cast<size_t>(std::max(length, 0))));
    if (ret == 0)
        ret = ReadAnswer(request, answer);
    if (ret == 0)
        ret = EvaluateBlock(request, answer, words.first(static_cast<size_t>(count)));
    return ret;
}

int CDirectProtocol::EvaluateBlock(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                   std::span<uint16_t> words)
{
    if (answer.size() < kBlockOverhead || answer[0] != kBlockMark)
        return kWrongCommand;
    const auto id = static_cast<uint16_t>((answer[2] << 8) | answer[3]);
    if (id != static_cast<uint16_t>(request.nID))
        return kWrongAnswer;
    const size_t n = static_cast<size_t>((answer[4] << 8) | answer[5]);
    const size_t checkAt = kBlockHeaderSize + 2 * n;
    // Exactly the words asked for: fewer would leave the rest stale, more would not fit.
    if (checkAt + 2 > answer.size() || n != words.size())
        return kWrongCheck;
    uint16_t sum = 0;
    WordChecksum(&sum, answer.first(checkAt));
    if (sum != static_cast<uint16_t>(answer[checkAt] | (answer[checkAt + 1] << 8)))
        return kWrongCheck;
    for (size_t i = 0; i < n; ++i)
        words[i] = static_cast<uint16_t>((answer[kBlockHeaderSize + 2 * i] << 8) | answer[kBlockHeaderSize + 2 * i + 1]);
    return 0;
}

} // namespace nb
