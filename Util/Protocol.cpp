#include "Protocol.h"

#include "LogSystem.h"
#include "ProtocolSettings.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace nb {

namespace {

// Nothing reads these; kept for drivers that want to trace what the program selected.
std::atomic<void*> g_monitor{nullptr};
std::atomic<int> g_monitorMode{0};

constexpr size_t kMessageSize = 100;
constexpr size_t kBlockMessageSize = 512;
constexpr int kLanguageTextSize = 100;

// The level test comes first, so a disabled entry costs no formatting.
template <typename MakeText>
void ProtocolLog(int level, MakeText makeText)
{
    CLogSystem& log = GetLogSystem();
    if (log.IsEnabled(level))
        log.LogText(CLogSystem::KindPlain, level, makeText());
}

// The part of a message buffer the transport sends: the built length taken as 16 bits, never
// more than the buffer holds.
std::span<const uint8_t> builtMessage(std::span<const uint8_t> buffer, int length)
{
    const size_t n = std::min<size_t>(static_cast<uint16_t>(length), buffer.size());
    return buffer.first(n);
}

unsigned byteAt(std::span<const uint8_t> entry, size_t offset)
{
    return entry[offset];
}

int bigEndianWord(std::span<const uint8_t> entry, size_t offset)
{
    return static_cast<int>((byteAt(entry, offset) << 8) | byteAt(entry, offset + 1));
}

} // namespace

CProtocol::CProtocol(int bUseEcho)
    : m_bUseEcho(bUseEcho)
{
}

CProtocol::~CProtocol()
{
    // Not the virtual one: the subclass part is gone already.
    SingleLock lock(m_eventBufferLock);
    m_eventBuffers.clear();
}

int CProtocol::ReadInteger(int nDeviceNr, int nID, int* pValue)
{
    ProtocolRequest request;
    request.nKind = ProtocolRequest::Read;
    request.nDeviceNr = nDeviceNr;
    request.nID = nID;
    request.nProtocolVariant = ProtocolSettings::ProtocolVariant();

    std::array<uint8_t, kMessageSize> message{};
    std::array<uint8_t, kMessageSize> answer{};
    int length = 0;
    BuildMessage(request, 1, message, &length);

    // A subclass that stores nothing leaves the caller's value as it was.
    uint16_t value = pValue ? static_cast<uint16_t>(*pValue) : 0;
    int ret;
    {
        SingleLock lock(m_lock);
        ret = ValueRequestLoop(request, builtMessage(message, length), answer, value);
    }
    if (ret == 0 && pValue)
        *pValue = static_cast<int>((static_cast<uint32_t>(*pValue) & 0xFFFF0000u) | value);
    return ret;
}

int CProtocol::ValueRequestLoop(const ProtocolRequest& request, std::span<const uint8_t> message,
                                std::span<uint8_t> answer, uint16_t& value)
{
    int attempts = ProtocolSettings::RetryCount();
    for (;;) {
        int ret = WriteMessage(request, message);
        if (ret != 0)
            return ret; // a failed send is never repeated
        ret = ReadAnswer(request, answer);
        if (ret == 0) {
            uint16_t answeredId = 0;
            ret = GetValueFromAnswer(request, answer, &value, &answeredId);
            if (ret == 0)
                return 0;
        }
        if (--attempts < 0)
            return ret;
    }
}

int CProtocol::WriteInteger(int nDeviceNr, int nID, int nValue, int nMode)
{
    ProtocolRequest request;
    request.nKind = ProtocolRequest::Write;
    request.nDeviceNr = nDeviceNr;
    request.nID = nID;
    request.nProtocolVariant = ProtocolSettings::ProtocolVariant();

    std::array<uint8_t, kMessageSize> message{};
    std::array<uint8_t, kMessageSize> answer{};
    int length = 0;
    BuildMessage(request, nValue, message, &length);
    const auto sent = builtMessage(message, length);

    SingleLock lock(m_lock);
    int attempts = ProtocolSettings::RetryCount();
    for (;;) {
        int ret = WriteMessage(request, sent);
        if (ret != 0)
            return ret;
        if (nMode == 1 && ProtocolSettings::RcNoAnswer()) {
            const auto wait = static_cast<uint16_t>(ProtocolSettings::RcNoAnswerWait());
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            return 0;
        }
        ret = ReadAnswer(request, answer);
        if (ret == 0) {
            uint16_t value = 0;
            uint16_t answeredId = 0;
            ret = GetValueFromAnswer(request, answer, &value, &answeredId);
            if (ret == 0) {
                if (m_bUseEcho && value != static_cast<uint16_t>(nValue))
                    return kEchoMismatch; // the device stored something else: no retry
                return 0;
            }
        }
        if (--attempts < 0)
            return ret;
    }
}

int CProtocol::WriteString(int nDeviceNr, int nID, QByteArrayView sText, int nCount, int bConvert2KivChar)
{
    const int count = std::max(nCount, 0);
    QByteArray bytes(count, '\0');
    const qsizetype given = std::min<qsizetype>(count, sText.size());
    if (given > 0)
        std::memcpy(bytes.data(), sText.data(), static_cast<size_t>(given));
    if (bConvert2KivChar)
        ConvertToDevice(std::span<char>(bytes.data(), static_cast<size_t>(bytes.size())));

    for (int i = 0; i < count / 2; ++i) {
        const int word = static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
        const int ret = WriteInteger(nDeviceNr, nID + i, word, 0);
        if (ret != 0)
            return ret;
    }
    return 0;
}

int CProtocol::ReadString(int nDeviceNr, int nID, std::span<char> buffer, int nCount, int bConvert2KivChar)
{
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max(nCount, 0)), buffer.size());
    for (size_t i = 0; i < count / 2; ++i) {
        // Start from what the buffer holds, so a word the driver does not deliver stays.
        int value = static_cast<uint8_t>(buffer[2 * i]) | (static_cast<uint8_t>(buffer[2 * i + 1]) << 8);
        const int ret = ReadInteger(nDeviceNr, nID + static_cast<int>(i), &value);
        if (ret != 0)
            return ret;
        buffer[2 * i] = static_cast<char>(value & 0xFF);
        buffer[2 * i + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    if (bConvert2KivChar)
        ConvertFromDevice(buffer.first(count));
    return 0;
}

int CProtocol::ReadBlock(int nDeviceNr, int nID, std::span<uint16_t> words, int nCount)
{
    const int count = static_cast<int>(
        std::min<size_t>({static_cast<size_t>(std::max(nCount, 0)), words.size(), size_t{0xFFFF}}));

    ProtocolRequest request;
    request.nKind = ProtocolRequest::Read;
    request.nDeviceNr = nDeviceNr;
    request.nID = nID;

    std::vector<uint8_t> message(kBlockMessageSize);
    std::vector<uint8_t> answer(kBlockMessageSize);
    int length = 0;
    BuildMessage(request, count, message, &length);
    const auto sent = builtMessage(message, length);

    // Each attempt collects its words here; the caller's buffer gets them only when the whole
    // block came from the device asked.
    std::vector<uint16_t> received(static_cast<size_t>(count));

    SingleLock lock(m_lock);
    int attempts = ProtocolSettings::RetryCount();
    int tries = 0;
    int ret = 0;
    for (;;) {
        bool skip = false;
        ret = 0;
        ProtocolLog(3, [&] { return QStringLiteral("CProtocol::ReadBlock - write message DeviceNr=%1").arg(nDeviceNr); });
        ret = WriteMessage(request, sent);
        if (ret != 0)
            break;

        std::copy_n(words.begin(), count, received.begin());
        for (int i = 0; i < count && ret == 0; ++i) {
            request.nIndex = i;
            ret = ReadAnswer(request, answer);
            if (ret != 0)
                break;
            uint16_t answeredId = 0;
            uint16_t scratch = received[static_cast<size_t>(i)];
            uint16_t& target = skip ? scratch : received[static_cast<size_t>(i)];
            ret = GetValueFromAnswer(request, answer, &target, &answeredId);
            if (ret == 0)
                ret = OnValueReceived(request, nID + i, target);
            if (ret == kRepeatBlock) {
                // The rest of this answer is consumed but not kept.
                skip = true;
                ret = 0;
            }
        }
        ++tries;
        if (ret != 0 || skip)
            ProtocolLog(1, [&] {
                return QStringLiteral("CProtocol::ReadBlock - loop ret=%1 retry=%2, try=%3")
                    .arg(ret)
                    .arg(tries)
                    .arg(skip ? 1 : 0);
            });
        if (ret == 0 && !skip) {
            std::copy(received.begin(), received.end(), words.begin());
            break;
        }
        if (--attempts < 0) {
            if (ret == 0)
                ret = kBlockFromOtherDevice;
            break;
        }
    }
    ProtocolLog(3, [&] { return QStringLiteral("CProtocol::ReadBlock - finished loop ret=%1 try=%2").arg(ret).arg(tries); });
    return ret;
}

int CProtocol::WriteLanguageText(int nDeviceNr, int nNumber, QByteArrayView sText, int nCount,
                                 int bConvert2KivChar)
{
    // A terminated text of at most 99 characters, as the device's text fields take it.
    std::array<char, kLanguageTextSize> text{};
    qsizetype length = 0;
    while (length < kLanguageTextSize - 1 && length < sText.size() && sText[length] != '\0')
        ++length;
    if (length > 0)
        std::memcpy(text.data(), sText.data(), static_cast<size_t>(length));
    if (bConvert2KivChar)
        ConvertToDevice(std::span<char>(text.data(), static_cast<size_t>(length)));

    const int pieces = std::clamp(nCount, 0, kLanguageTextSize) / 4;
    for (int i = 0; i < pieces; ++i) {
        std::array<uint8_t, kMessageSize> message{};
        std::array<uint8_t, kMessageSize> answer{};
        std::memcpy(message.data(), text.data() + 4 * i, 4);

        ProtocolRequest request;
        request.nKind = ProtocolRequest::LanguageText;
        request.nDeviceNr = nDeviceNr;
        request.nID = nNumber * 4 + i;
        int messageLength = 0;
        BuildMessage(request, 0, message, &messageLength);

        uint16_t value = 0;
        int ret;
        {
            SingleLock lock(m_lock);
            ret = ValueRequestLoop(request, builtMessage(message, messageLength), answer, value);
        }
        if (ret != 0)
            return ret;
    }
    return 0;
}

int CProtocol::ReadEventMemory(int nDeviceNr, int nID, EventRecordTable* pTable, int nCount)
{
    const int count = pTable ? std::clamp(nCount, 0, pTable->GetSlotCount()) : 0;

    ProtocolRequest request;
    request.nKind = ProtocolRequest::EventMemory;
    request.nDeviceNr = nDeviceNr;
    request.nID = nID;

    std::array<uint8_t, kMessageSize> message{};
    std::array<uint8_t, kMessageSize> answer{};
    int length = 0;
    BuildMessage(request, m_eventReadCode, message, &length);
    const auto sent = builtMessage(message, length);

    SingleLock lock(m_lock);
    if (pTable)
        pTable->RemoveAll();
    // Prepared once: pieces stored in an earlier attempt stay.
    ClearEventBuffers();
    PrepareEventBuffers(count);

    int attempts = ProtocolSettings::RetryCount();
    for (;;) {
        int done = 0;
        int ret = WriteMessage(request, sent);
        if (ret != 0)
            return ret;
        request.nAnswerCount = 0;
        while (ret == 0 && !done) {
            ret = ReadAnswer(request, answer);
            if (ret != 0)
                break;
            ++request.nAnswerCount;
            ret = GetEventFromAnswer(request, answer, &done);
        }
        if (ret == 0) {
            ret = CheckEventBuffers();
            if (ret == 0)
                return CopyEvents(request, pTable, count);
        }
        if (--attempts < 0)
            return ret;
    }
}

int CProtocol::ResetEventMemory(int nDeviceNr, int nID)
{
    return WriteInteger(nDeviceNr, nID, m_eventResetCode, 0);
}

int CProtocol::SetMonitorMode(void* pMonitor, int nMode)
{
    g_monitor.store(pMonitor);
    g_monitorMode.store(nMode);
    return 0;
}

void* CProtocol::GetMonitor()
{
    return g_monitor.load();
}

int CProtocol::GetMonitorMode()
{
    return g_monitorMode.load();
}

void CProtocol::SetOwnerWindow(MessageTargetRef owner)
{
    std::lock_guard lock(m_ownerMutex);
    m_owner = std::move(owner);
}

MessageTargetRef CProtocol::GetOwnerWindow() const
{
    std::lock_guard lock(m_ownerMutex);
    return m_owner;
}

void CProtocol::SortEventBuffers()
{
    // Shell sort with the gaps 1, 4, 13, 40, ...: the order of equal keys is part of what the
    // records come out as.
    auto lessThan = [](const EventEntry& a, const EventEntry& b) {
        if (a.sequence != b.sequence)
            return a.sequence < b.sequence;
        return a.code < b.code;
    };
    auto& v = m_eventBuffers;
    const size_t n = v.size();
    size_t gap = 4;
    while (gap <= n)
        gap = gap * 3 + 1;
    for (gap /= 3; gap > 0; gap /= 3) {
        for (size_t i = gap; i < n; ++i) {
            std::unique_ptr<EventEntry> item = std::move(v[i]);
            size_t j = i;
            while (j >= gap && lessThan(*item, *v[j - gap])) {
                v[j] = std::move(v[j - gap]);
                j -= gap;
            }
            v[j] = std::move(item);
        }
    }
}

void CProtocol::ClearEventBuffers()
{
    SingleLock lock(m_eventBufferLock);
    m_eventBuffers.clear();
}

int CProtocol::CheckEventBuffers()
{
    SingleLock lock(m_eventBufferLock);
    for (const auto& entry : m_eventBuffers) {
        if (!entry)
            return kEventsIncomplete;
    }
    return 0;
}

int CProtocol::OnValueReceived(const ProtocolRequest&, int, int)
{
    return 0;
}

int CProtocol::IsAnswerExpired()
{
    return IsAnswerExpiredAt(std::time(nullptr));
}

int CProtocol::IsAnswerExpiredAt(time_t now) const
{
    const int64_t last = m_lastAnswerTime.load();
    if (last == 0)
        return 1;
    // Exactly the time-out's age still counts as fresh.
    return static_cast<int64_t>(now) - last > ProtocolSettings::TimeoutStatusNoResponse() ? 1 : 0;
}

int CProtocol::SetAnswerTime()
{
    SetAnswerTime(std::time(nullptr));
    return 0;
}

void CProtocol::ConvertToDevice(std::span<char> bytes)
{
    for (char& c : bytes) {
        switch (static_cast<uint8_t>(c)) {
        case 0xB0: c = static_cast<char>(0xDF); break; // degree sign
        case 0xDF: c = static_cast<char>(0xE2); break; // sharp s
        case 0xE4: c = static_cast<char>(0xE1); break; // a umlaut
        case 0xF6: c = static_cast<char>(0xEF); break; // o umlaut
        case 0xFC: c = static_cast<char>(0xF5); break; // u umlaut
        default: break;
        }
    }
}

void CProtocol::ConvertFromDevice(std::span<char> bytes)
{
    for (char& c : bytes) {
        switch (static_cast<uint8_t>(c)) {
        case 0xDF: c = static_cast<char>(0xB0); break;
        case 0xE2: c = static_cast<char>(0xDF); break;
        case 0xE1: c = static_cast<char>(0xE4); break;
        case 0xEF: c = static_cast<char>(0xF6); break;
        case 0xF5: c = static_cast<char>(0xFC); break;
        case 0xE7: c = 'g'; break; // the device's descender g
        default: break;
        }
    }
}

time_t CProtocol::ParseEventTime(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 6)
        return 0;
    const int y = bytes[0];
    const int month = bytes[1];
    const int day = bytes[2];
    const int hour = bytes[3];
    const int minute = bytes[4];
    const int second = bytes[5];
    if (!(y <= 38 || y >= 70) || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59
        || second > 59)
        return 0;
    const int year = y < 70 ? 2000 + y : 1900 + y;

    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const time_t t = std::mktime(&tm);
    if (t == static_cast<time_t>(-1))
        return 0;
    // mktime moves 31 April to 1 May; such a date never happened.
    if (tm.tm_year != year - 1900 || tm.tm_mon != month - 1 || tm.tm_mday != day)
        return 0;
    // The record keeps the time in 32 bits.
    if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
        return 0;
    return t;
}

std::optional<EventRecord> CProtocol::BuildEventRecord(int letter, std::span<const uint8_t> entry)
{
    size_t needed = 0;
    switch (letter) {
    case 'A': needed = 7; break;
    case 'B': needed = 5; break;
    case 'C': needed = 9; break;
    case 'E': needed = 21; break;
    default: return std::nullopt;
    }
    if (entry.size() < needed)
        return std::nullopt;

    EventRecord record;
    record.number = static_cast<int16_t>(entry[0]);

    if (letter == 'B') {
        record.type = EventRecord::Duration;
        record.values[0] = bigEndianWord(entry, 1) * 10000 + bigEndianWord(entry, 3);
        return record;
    }

    const time_t when = ParseEventTime(entry.subspan(1, 6));
    if (when == 0) {
        record.type = EventRecord::BadDateTime;
        record.time = static_cast<int32_t>(std::time(nullptr));
        record.values[0] = 0xFFFF;
        return record;
    }
    record.time = static_cast<int32_t>(when);
    switch (letter) {
    case 'A':
        record.type = EventRecord::Normal;
        break;
    case 'C':
        record.type = EventRecord::Maximum;
        record.values[0] = bigEndianWord(entry, 7);
        break;
    case 'E':
        record.type = EventRecord::TurnOff;
        for (size_t i = 0; i < 7; ++i)
            record.values[i] = bigEndianWord(entry, 7 + 2 * i);
        break;
    }
    return record;
}

} // namespace nb
