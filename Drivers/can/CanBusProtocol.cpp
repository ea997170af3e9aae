/*
 * Implements the CAN side of the frame protocol: requests go out through the subclass's transport,
 * and OnFrame, on the receiving thread, sorts each incoming frame. A frame is either a status
 * broadcast kept per device, the awaited answer to the current request, or, during an event-memory
 * read, an event frame stored for the base class. Requests and the receiving thread meet through
 * two events: BeginRequest resets them, OnFrame sets them, and ReadAnswer and GetEventFromAnswer
 * wait on them. Settings are created at AfterNew or Connect, and ApplySettings copies what the
 * receiving side needs into fields kept under the buffer lock or held in atomics.
 */
#include "CanBusProtocol.h"

#include "CanBoardDirectory.h"
#include "Config.h"
#include "DriverModule.h"
#include "LogSystem.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace nb {

namespace {

// Shared by all instances; the store and the load are atomic, so installing the editor and using
// it may happen on different threads.
std::atomic<CanPropertiesEditor> g_editor{nullptr};

// Every frame of the protocol carries 8 data bytes.
constexpr int kFrameBytes = CFrameProtocol::kFrameSize;

// A steady clock, so the request timing is not moved by changes to the wall clock.
int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Bytes 0x01 and 0x2C give 300.
uint16_t bigEndian(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Whether an event frame starts or correctly continues its event, by its code, its first data
// byte (the type letter of a first frame) and the code received before it.
bool isValidEventFrame(uint8_t code, uint8_t letter, uint8_t lastCode)
{
    // As an example, 0xF3 is valid only when the previous code was 0xF2, 0xF4 is always valid, and
    // a first frame such as 0xF0 is judged only by its letter. An invalid frame is still stored,
    // with valid set to 0.
    switch (code) {
    case 0xF0: return letter == 'A';
    case 0xF1: return lastCode == 0xF0;
    case 0xF2: return letter == 'D' || letter == 'E';
    case 0xF3: return lastCode == 0xF2;
    case 0xF4: return true;
    case 0xF5: return lastCode == 0xF4;
    case 0xF6: return letter == 'C';
    case 0xF7: return lastCode == 0xF6;
    default: return false;
    }
}

} // namespace

CCanBusProtocol::CCanBusProtocol(int bUseEcho) : CFrameProtocol(bUseEcho) {}

CCanBusProtocol::~CCanBusProtocol()
{
    // Unpublishes the settings only while they are still the published ones, so settings published
    // later by another instance stay in place.
    if (ProtocolSettings::GetCurrent() == m_settings.get())
        ProtocolSettings::SetCurrent(nullptr);
}

void CCanBusProtocol::SetPropertiesEditor(CanPropertiesEditor editor)
{
    g_editor.store(editor);
}

void CCanBusProtocol::Log(int level, const QString& text)
{
    CLogSystem& log = GetLogSystem();
    if (log.IsEnabled(level))
        log.LogText(CLogSystem::KindPlain, level, text);
}

void CCanBusProtocol::AfterNew()
{
    // Drops and unpublishes any earlier settings, so a second AfterNew replaces them instead of
    // leaving a stale pointer published.
    BeforeDelete();
    m_settings = CreateSettings(GetDriverConfig());
    ProtocolSettings::SetCurrent(m_settings.get());
    m_settings->Load();
    ApplySettings();
}

void CCanBusProtocol::BeforeDelete()
{
    if (ProtocolSettings::GetCurrent() == m_settings.get())
        ProtocolSettings::SetCurrent(nullptr);
    m_settings.reset();
}

void CCanBusProtocol::ApplySettings()
{
    if (!m_settings)
        return;
    // A negative TimeoutRead counts as 0.
    m_timeoutRead = std::max(m_settings->GetTimeoutRead(), 0);
    m_writeCanId = m_settings->GetWriteCanId();

    // Taken because StoreBroadcast reads the map and the block geometry on the receiving thread;
    // the two atomics above need no lock.
    SingleLock lock(m_bufferLock);
    m_idMap = m_settings->GetIdMappings();
    m_visValuesStartId = m_settings->GetVisValuesStartId();
    m_bufferOffset = m_settings->GetBufferOffset();
    // A plant file with another block length takes effect on buffers made before it.
    m_visValuesCount = std::max(m_settings->GetVisValuesCount(), 0);
    // With a count going from 20 to 10, every buffer keeps its first 10 words; going from 10 to
    // 20, each buffer is padded with zeros.
    for (auto& [device, words] : m_deviceBuffers)
        words.resize(static_cast<size_t>(m_visValuesCount), 0);
}

int CCanBusProtocol::Connect()
{
    SetAnswerTime();
    // Connect and Disconnect never overlap; the request lock additionally keeps requests out while
    // the settings change.
    std::lock_guard connecting(m_connectMutex);
    // The settings change: not while a request is under way.
    SingleLock lock(m_lock);
    if (IsOpen())
        return kErrorConnected;
    // Connect without an earlier AfterNew creates and publishes the settings itself.
    if (!m_settings) {
        m_settings = CreateSettings(GetDriverConfig());
        ProtocolSettings::SetCurrent(m_settings.get());
    }
    // The plant open now may be another than at AfterNew.
    m_settings->ReadCfgFile();
    m_settings->Load();
    ApplySettings();
    CConfig* config = m_settings->GetConfig();
    // Without a configuration, the board directory gets an empty key.
    CanBoardDirectory::setRegistryKey(config ? config->RegistryKey().GetSubkeyPath() : QString());
    return OpenBoard();
}

int CCanBusProtocol::Disconnect()
{
    // Without the request lock: a request under way fails at once instead of holding up the
    // disconnect for all its attempts.
    std::lock_guard connecting(m_connectMutex);
    if (!IsOpen())
        return kErrorNotConnected;
    return CloseBoard();
}

int CCanBusProtocol::IsConnected()
{
    if (!IsOpen())
        return 0;
    // Open, but with the answer time expired, gives 2.
    return IsAnswerExpired() ? 2 : 1;
}

int CCanBusProtocol::ReadBlock(int nDeviceNr, int nID, std::span<uint16_t> words, int nCount)
{
    // nCount is clamped to the caller's buffer, so -5 gives 0, and 50 with 10 words gives 10.
    const int count = std::clamp(nCount, 0, static_cast<int>(std::min<size_t>(words.size(), 0x7FFFFFFF)));
    int start;
    {
        SingleLock lock(m_bufferLock);
        // The start id is copied under the lock and the lock is released, so the bus reads below
        // never hold the buffer lock.
        start = m_visValuesStartId;
    }
    if (nID < start) {
        // Word by word into a copy: a read that fails part-way leaves the caller's buffer as it was.
        std::vector<uint16_t> read(words.begin(), words.begin() + count);
        for (int i = 0; i < count; ++i) {
            // Each value starts from the caller's current word before ReadInteger fills it in.
            int value = read[static_cast<size_t>(i)];
            const int ret = ReadInteger(nDeviceNr, nID + i, &value);
            if (ret != 0)
                return ret;
            read[static_cast<size_t>(i)] = static_cast<uint16_t>(value);
        }
        std::copy(read.begin(), read.end(), words.begin());
        return 0;
    }

    SingleLock lock(m_bufferLock);
    const auto it = m_deviceBuffers.find(static_cast<uint16_t>(nDeviceNr));
    // For start 1000, offset 2, nID 1003, count 4 and a 5-word buffer: word 2 gets status word 3,
    // word 3 gets 4, word 4 gets 5, and the fourth target, 5, is skipped. Words before the offset
    // are never written.
    const int n = std::min(m_visValuesCount, count);
    const int64_t first = static_cast<int64_t>(nID) - m_visValuesStartId;
    for (int i = 0; i < n; ++i) {
        const int64_t target = static_cast<int64_t>(m_bufferOffset) + i;
        if (target < 0 || target >= static_cast<int64_t>(words.size()))
            continue;
        const int64_t source = first + i;
        // Nothing broadcast yet reads as zeros.
        uint16_t word = 0;
        if (it != m_deviceBuffers.end() && source < static_cast<int64_t>(it->second.size()))
            word = it->second[static_cast<size_t>(source)];
        words[static_cast<size_t>(target)] = word;
    }
    return 0;
}

int CCanBusProtocol::ReadEventMemory(int nDeviceNr, int nID, EventRecordTable* pTable, int nCount)
{
    // Under the request lock, so that the answer of another request still in flight is never
    // taken for an event frame.
    SingleLock lock(m_lock);
    // Sets the event state on entry and clears it on every way out, so OnFrame treats frames as
    // answers again as soon as the read ends. The reset overrun flag also stops BeginRequest from
    // refusing later requests.
    struct EventMode {
        CCanBusProtocol& p;
        explicit EventMode(CCanBusProtocol& protocol) : p(protocol)
        {
            p.m_lastEventCode = 0;
            p.m_eventOverrun = false;
            p.m_eventMode = 1;
        }
        ~EventMode()
        {
            p.m_eventMode = 0;
            p.m_eventOverrun = false;
        }
    } eventMode(*this);
    return CFrameProtocol::ReadEventMemory(nDeviceNr, nID, pTable, nCount);
}

int CCanBusProtocol::EditProperties()
{
    const CanPropertiesEditor editor = g_editor.load();
    // Returns -1 when no editor has been installed.
    if (!editor)
        return -1;
    // Without a user interface the editor shows nothing, and says so.
    return editor(m_settings ? m_settings->GetConfig() : GetDriverConfig()) < 0 ? -1 : 0;
}

int CCanBusProtocol::BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message, int* pLength)
{
    if (request.nKind == ProtocolRequest::Read)
        nValue = 0;
    return CFrameProtocol::BuildMessage(request, nValue, message, pLength);
}

int CCanBusProtocol::BeginRequest(const ProtocolRequest& request)
{
    // A device that overran one transfer would overrun the next as well.
    if (m_eventMode.load() && m_eventOverrun.load())
        return kErrorNoAnswer;
    // Both events are reset before sending, so a frame that set them for an earlier request is not
    // taken as this request's answer.
    m_answerEvent.reset();
    m_endEvent.reset();
    // Only the low 16 bits of the id are kept; OnFrame compares them with bytes 2 and 3 of each
    // frame.
    m_expectedId = static_cast<uint16_t>(request.nID);
    m_requestSentMs = monotonicMs();
    return 0;
}

int CCanBusProtocol::ReadAnswer(const ProtocolRequest& /*request*/, std::span<uint8_t> answer)
{
    // A wait that times out gives kErrorNoAnswer.
    if (!m_answerEvent.wait(m_timeoutRead.load()))
        return kErrorNoAnswer;
    std::lock_guard lock(m_answerMutex);
    // The caller's buffer is zeroed, then at most min(its size, 32) bytes are copied; a longer
    // buffer ends in zeros.
    std::fill(answer.begin(), answer.end(), 0);
    std::copy_n(m_answer.begin(), std::min(answer.size(), m_answer.size()), answer.begin());
    return 0;
}

int CCanBusProtocol::GetEventFromAnswer(const ProtocolRequest& /*request*/, std::span<const uint8_t> /*answer*/,
                                        int* pDone)
{
    int64_t frames;
    {
        SingleLock lock(m_eventBufferLock);
        frames = static_cast<int64_t>(m_eventBuffers.size()) + 1;
    }
    const int timeoutRead = m_timeoutRead.load();
    // With TimeoutRead 200 and 5 frames buffered, allowed is 6 × 200 = 1200 ms. If 700 ms have
    // passed, 500 are left and the wait lasts 200. A TimeoutRead of 0 counts as 1 ms per frame.
    const int64_t allowed = std::max(timeoutRead, 1) * frames;
    const int64_t left = allowed - (monotonicMs() - m_requestSentMs.load());

    // Reset before the wait, so the count holds only frames that arrive during this wait.
    m_frameCount = 0;
    if (left > 0 && m_endEvent.wait(static_cast<int>(std::min<int64_t>(timeoutRead, left)))) {
        if (pDone)
            *pDone = 1;
        return 0;
    }
    // No frame during a full wait while time is still left: the device stopped sending.
    if (m_frameCount.load() == 0 && left > 0)
        return kErrorNoAnswer;
    // If the budget was already spent before the wait (left ≤ 0), this check fails as well and the
    // read is ended as an overrun.
    if (monotonicMs() - m_requestSentMs.load() < allowed)
        return 0;
    m_eventOverrun = true;
    Log(1, QStringLiteral("CCanBusProtocol::GetEventFromAnswer - event frames still coming after %1 ms, read ended")
               .arg(allowed));
    return kErrorNoAnswer;
}

void CCanBusProtocol::ClearEventBuffers()
{
    // The base class's buffers are cleared under the same lock CollectEventFrame stores under on
    // the receiving thread.
    SingleLock lock(m_eventBufferLock);
    CFrameProtocol::ClearEventBuffers();
}

std::vector<uint16_t> CCanBusProtocol::GetStatusWords(int nDeviceNr) const
{
    SingleLock lock(m_bufferLock);
    const auto it = m_deviceBuffers.find(static_cast<uint16_t>(nDeviceNr));
    // Returned as a copy, so the caller holds nothing inside the map once the lock is released.
    return it == m_deviceBuffers.end() ? std::vector<uint16_t>() : it->second;
}

void CCanBusProtocol::OnFrame(uint32_t canId, const uint8_t* data, int length)
{
    // Frames from other identifiers are ignored and not counted.
    if (canId < kFirstDeviceId || canId > kLastDeviceId)
        return;
    if (!data || length < kFrameBytes) {
        ++m_shortFrames;
        return;
    }
    // Broadcasts are handled before the mode is checked, so status buffers keep updating during
    // event reads.
    if (data[0] == kBroadcast) {
        StoreBroadcast(canId, data);
        return;
    }
    if (!m_eventMode.load()) {
        // Outside event mode, only a frame whose bytes 2 and 3 match the awaited id becomes the
        // answer; any other frame is dropped.
        if (bigEndian(data + 2) != m_expectedId.load())
            return;
        {
            std::lock_guard lock(m_answerMutex);
            m_answer.fill(0);
            // The first 8 bytes hold the frame and the other 24 stay zero.
            std::memcpy(m_answer.data(), data, kFrameBytes);
        }
        // Set only after the mutex is released; ReadAnswer takes the same mutex to copy the
        // answer.
        m_answerEvent.set();
        return;
    }
    // During event mode, only frames with codes 0xF0 to 0xF7 are collected.
    if (data[1] < 0xF0 || data[1] > 0xF7)
        return;
    CollectEventFrame(data);
}

void CCanBusProtocol::StoreBroadcast(uint32_t canId, const uint8_t* data)
{
    SingleLock lock(m_bufferLock);
    const auto mapped = m_idMap.find(static_cast<uint16_t>(canId));
    if (mapped == m_idMap.end())
        return;
    // The first broadcast of a mapped device creates its buffer; unmapped identifiers were dropped
    // above.
    std::vector<uint16_t>& words = m_deviceBuffers[mapped->second];
    if (words.size() != static_cast<size_t>(m_visValuesCount))
        words.resize(static_cast<size_t>(m_visValuesCount), 0);
    // Data byte 1 numbers a group of three words; for example, 2 writes words 6, 7 and 8 from
    // bytes 2 to 7. Words past the buffer's end are dropped.
    const size_t first = static_cast<size_t>(data[1]) * 3;
    for (size_t k = 0; k < 3; ++k) {
        if (first + k < words.size())
            words[first + k] = bigEndian(data + 2 + 2 * k);
    }
}

void CCanBusProtocol::CollectEventFrame(const uint8_t* data)
{
    const uint8_t code = data[1];
    // The end frame is code 0xF0 with byte 0 and bytes 2 to 7 all zero; a first frame of 0xF0
    // always has its letter in byte 2, so the two cannot be confused.
    const bool end = code == 0xF0 && data[0] == 0 && std::all_of(data + 2, data + kFrameBytes, [](uint8_t b) { return b == 0; });
    if (end) {
        m_lastEventCode = 0;
        // Releases a ReadAnswer that is still waiting, without storing anything in m_answer; the
        // frame is counted before m_endEvent is set.
        m_answerEvent.set();
        ++m_frameCount;
        m_endEvent.set();
        return;
    }
    EventEntry entry;
    entry.sequence = data[0];
    entry.code = code;
    std::memcpy(entry.data, data + 2, 6);
    // Judged against the code received before this frame, which m_lastEventCode holds until the
    // line after storing.
    entry.valid = isValidEventFrame(code, data[2], m_lastEventCode.load()) ? 1 : 0;
    {
        SingleLock lock(m_eventBufferLock);
        StoreEventFrame(entry);
    }
    m_lastEventCode = code;
    ++m_frameCount;
    m_answerEvent.set();
}

} // namespace nb
