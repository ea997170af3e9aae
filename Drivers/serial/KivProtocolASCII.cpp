/*
 * Implements the gateway's ASCII line protocol. A request is "KIV", a body and two check
 * characters; answer lines read from the serial port yield values or event records. A value answer
 * is checked for an error prefix, a leading digit, its ";" and its checksum before its number and
 * value are parsed. An event transfer runs in order: PrepareEventBuffers sizes the slots,
 * GetEventFromAnswer stores each line by its sequence number through StoreEvent, and CopyEvents
 * turns the slots into table records once every one is filled. The slots are guarded by
 * m_eventBufferLock, and the status flag is atomic.
 */
#include "KivProtocolASCII.h"

#include "Cp1252.h"
#include "EventRecordTable.h"
#include "LogSystem.h"
#include "SerialPort.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

namespace nb {

namespace {

constexpr size_t kEventDataBytes = 11;
constexpr int kEventNumbers = 12; // the type code and the eleven data bytes
// Eight hex digits fill a uint32_t, so an event number cannot overflow.
constexpr int kMaxHexDigits = 8;
// At most nine decimal digits stay below 10^9, which keeps the answered number within int.
constexpr int kMaxIdDigits = 9;
// The sequence number has four hexadecimal digits.
constexpr int kMaxEventSlots = 0xFFFF;

// The log text is built only when the level is enabled, so formatting costs nothing otherwise.
template <typename MakeText>
void protocolLog(int level, MakeText makeText)
{
    CLogSystem& log = GetLogSystem();
    if (log.IsEnabled(level))
        log.LogText(CLogSystem::KindPlain, level, makeText());
}

// The device's text as the log shows it.
QString shown(QByteArrayView line)
{
    return Cp1252::decode(line);
}

// The answer up to its terminator.
QByteArrayView lineOf(std::span<const uint8_t> answer)
{
    const auto* data = reinterpret_cast<const char*>(answer.data());
    // The line ends at the first zero byte; when there is none, the whole span is the line.
    const void* end = std::memchr(data, 0, answer.size());
    const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - data) : answer.size();
    return QByteArrayView(data, static_cast<qsizetype>(n));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(QByteArrayView line, const char* word)
{
    const qsizetype n = static_cast<qsizetype>(std::strlen(word));
    return line.size() >= n && line.first(n).compare(QByteArrayView(word, n), Qt::CaseInsensitive) == 0;
}

// printf's "%0<width>d" and "%+0<width>d": the sign counts into the width.
QByteArray padded(int64_t value, int width, bool plus)
{
    // Example: padded(-5, 4, false) gives "-005", and padded(7, 6, true) gives "+00007". Longer
    // numbers are not cut.
    QByteArray digits = QByteArray::number(value < 0 ? -value : value);
    QByteArray sign = value < 0 ? QByteArray("-") : plus ? QByteArray("+") : QByteArray();
    const qsizetype pad = width - sign.size() - digits.size();
    if (pad > 0)
        digits.prepend(QByteArray(pad, '0'));
    return sign + digits;
}

// printf's "%04X".
QByteArray hex4(uint32_t value)
{
    // rightJustified does not truncate, so a number with more than four hex digits stays whole.
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// printf's "%2u".
QByteArray unsigned2(uint32_t value)
{
    return QByteArray::number(value).rightJustified(2, ' ');
}

int finishLine(const QByteArray& body, std::span<uint8_t> message, int* pLength)
{
    // The check characters cover the body only, not the prefix. A line that does not fit copies
    // nothing and reports length 0.
    const QByteArray line = QByteArray(CKivProtocolASCII::kPrefix) + body + CKivProtocolASCII::CheckString(body);
    int length = 0;
    if (static_cast<size_t>(line.size()) <= message.size()) {
        std::memcpy(message.data(), line.constData(), static_cast<size_t>(line.size()));
        length = static_cast<int>(line.size());
    }
    if (pLength)
        *pLength = length;
    return length;
}

} // namespace

CKivProtocolASCII::CKivProtocolASCII(int bUseEcho) : CProtocol(bUseEcho) {}

CKivProtocolASCII::~CKivProtocolASCII() = default;

QByteArray CKivProtocolASCII::CheckString(QByteArrayView text)
{
    uint32_t sum = 0;
    for (char c : text)
        sum += static_cast<uint8_t>(c);
    // Example: for "AB" the sum is 131. The high byte 0 gives 32; the low byte 0x83 is mirrored to
    // 124, which gives 156. Bits above 16 of the sum are lost.
    uint8_t h = static_cast<uint8_t>((sum >> 8) & 0xFF);
    uint8_t l = static_cast<uint8_t>(sum & 0xFF);
    // Both characters stay below 0x80 + 32, clear of the carriage return.
    if (h & 0x80)
        h = static_cast<uint8_t>(255 - h);
    if (l & 0x80)
        l = static_cast<uint8_t>(255 - l);
    QByteArray check(2, '\0');
    check[0] = static_cast<char>(h + 32);
    check[1] = static_cast<char>(l + 32);
    return check;
}

bool CKivProtocolASCII::IsErrorAnswer(QByteArrayView line)
{
    return startsWithNoCase(line, "ERR");
}

int CKivProtocolASCII::ErrorAnswerCode(QByteArrayView line)
{
    // The character at index 4 selects the code; a shorter line or any other character gives -1.
    switch (line.size() > 4 ? line[4] : '\0') {
    case '1': return -5;
    case '2': return 170;
    case '3': return -7;
    case '4': return 5;
    case '5': return -9;
    default: return -1;
    }
}

bool CKivProtocolASCII::IsAddressable(const ProtocolRequest& request)
{
    // Extended reads and writes return true before the range check. Plain reads and writes fall
    // through to the same 0 to 999 test as event reads.
    switch (request.nKind) {
    case ProtocolRequest::Read:
    case ProtocolRequest::Write:
        if (request.nProtocolVariant)
            return true;
        [[fallthrough]];
    case ProtocolRequest::EventMemory:
        return request.nID >= 0 && request.nID <= kMaxLineId;
    default:
        return true;
    }
}

int CKivProtocolASCII::BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message,
                                    int* pLength)
{
    // The variant changes the format only for reads and writes; event and text requests with a
    // variant still take the plain line.
    if (request.nProtocolVariant
        && (request.nKind == ProtocolRequest::Read || request.nKind == ProtocolRequest::Write))
        return BuildExtendedMessage(request, nValue, message, pLength);
    if (!IsAddressable(request)) {
        protocolLog(1, [&] {
            return QStringLiteral("CKivProtocolASCII::BuildMessage - id %1 of device %2 is outside 0-%3, not sent")
                .arg(request.nID)
                .arg(request.nDeviceNr)
                .arg(kMaxLineId);
        });
        if (pLength)
            *pLength = 0;
        return 0;
    }

    const int64_t address = int64_t{request.nDeviceNr} * 1000 + request.nID;
    // The gateway takes every value as a 16-bit word.
    const auto word = static_cast<uint16_t>(nValue);
    QByteArray body;
    switch (request.nKind) {
    case ProtocolRequest::Read:
        // Example: device 3, id 42, value 5 gives "R3042+00005". A value of -1 becomes word 65535,
        // "+65535".
        body = "R" + padded(address, 4, false) + padded(word, 6, true);
        break;
    case ProtocolRequest::Write:
    // An event-memory request is sent with the write letter and the same body as a write.
    case ProtocolRequest::EventMemory:
        body = "W" + padded(address, 4, false) + padded(word, 6, true);
        break;
    case ProtocolRequest::LanguageText: {
        // The four text characters come from the start of the output buffer, so they are copied
        // out before finishLine overwrites it.
        if (message.size() < 4)
            break;
        const QByteArray piece(reinterpret_cast<const char*>(message.data()), 4);
        // Example: id 7 on device 3 gives "T0007", then the four characters, then " 3".
        body = "T" + padded(request.nID, 4, false) + piece + unsigned2(static_cast<uint32_t>(request.nDeviceNr));
        break;
    }
    default:
        break;
    }
    // Kinds with no format, and a text buffer shorter than four bytes, end here with length 0.
    if (body.isEmpty()) {
        if (pLength)
            *pLength = 0;
        return 0;
    }
    return finishLine(body, message, pLength);
}

int CKivProtocolASCII::BuildExtendedMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message,
                                            int* pLength)
{
    const bool write = request.nKind == ProtocolRequest::Write;
    // A read always carries value 1. Example: a read of id 16 on device 3 gives "r0010000103", and
    // a write of 300 gives "w0010012C03".
    const auto value = static_cast<uint16_t>(write ? nValue : 1);
    const QByteArray body = QByteArray(write ? "w" : "r") + hex4(static_cast<uint32_t>(request.nID)) + hex4(value)
        + padded(request.nDeviceNr, 2, false);
    return finishLine(body, message, pLength);
}

int CKivProtocolASCII::GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                          uint16_t* pValue, uint16_t* pAnsweredId)
{
    const QByteArrayView line = lineOf(answer);
    // 0xFFFF marks a line without a number. It is set only for error and id-syntax rejections; the
    // other rejections leave *pAnsweredId alone or set it to the parsed number.
    auto noId = [&] {
        if (pAnsweredId)
            *pAnsweredId = 0xFFFF;
    };
    if (IsErrorAnswer(line)) {
        protocolLog(1, [&] {
            return QStringLiteral("CKivProtocolASCII::GetValueFromAnswer - error message from device '%1'").arg(shown(line));
        });
        noId();
        return ErrorAnswerCode(line);
    }
    if (line.isEmpty() || !isDigit(line[0])) {
        protocolLog(1, [&] {
            return QStringLiteral("CKivProtocolASCII::GetValueFromAnswer - wrong id syntax '%1'").arg(shown(line));
        });
        noId();
        return kWrongIdSyntax;
    }
    const qsizetype semicolon = line.indexOf(';');
    if (semicolon < 0) {
        protocolLog(1, [&] {
            return QStringLiteral("CKivProtocolASCII::GetValueFromAnswer - wrong syntax '%1'").arg(shown(line));
        });
        return kWrongSyntax;
    }
    // The checksum covers the line up to and including ";", and the two characters after it must
    // match.
    const QByteArrayView checked = line.first(semicolon + 1);
    if (line.size() < semicolon + 3 || line.sliced(semicolon + 1, 2) != CheckString(checked)) {
        protocolLog(1, [&] {
            return QStringLiteral("CKivProtocolASCII::GetValueFromAnswer - wrong checksum '%1'").arg(shown(line));
        });
        return kWrongChecksum;
    }

    // "<number>:<value>;": the number all digits, the value a decimal word.
    const qsizetype colon = checked.indexOf(':');
    auto wrongSyntax = [&] {
        protocolLog(1, [&] {
            return QStringLiteral("CKivProtocolASCII::GetValueFromAnswer - wrong syntax '%1'").arg(shown(line));
        });
        return kWrongSyntax;
    };
    // A colon at position 0 means there is no number; more than nine digits are refused before the
    // int could overflow.
    if (colon < 1 || colon > kMaxIdDigits)
        return wrongSyntax();
    int answeredId = 0;
    for (char c : checked.first(colon)) {
        if (!isDigit(c))
            return wrongSyntax();
        answeredId = answeredId * 10 + (c - '0');
    }
    // The number is reported before it is compared, so the caller sees which index came back even
    // when the answer is refused.
    if (pAnsweredId)
        *pAnsweredId = static_cast<uint16_t>(answeredId);
    // An nIndex of -1 accepts any answered number.
    if (request.nIndex != -1 && answeredId != request.nIndex) {
        protocolLog(1, [&] {
            return QStringLiteral("CKivProtocolASCII::GetValueFromAnswer - wrong answer ID (%1/%2)")
                .arg(answeredId)
                .arg(request.nIndex);
        });
        return kWrongSyntax;
    }

    QByteArray valueText = checked.sliced(colon + 1, semicolon - colon - 1).toByteArray();
    // Every "+" is dropped, not only a leading one. What remains is an optional "-" and one to six
    // digits, so "+00005" reads as 5.
    valueText.replace('+', QByteArray());
    bool negative = false;
    qsizetype i = 0;
    if (!valueText.isEmpty() && valueText[0] == '-') {
        negative = true;
        i = 1;
    }
    // An empty value, a bare "-" and more than six digits are malformed.
    if (i >= valueText.size() || valueText.size() - i > 6)
        return wrongSyntax();
    int64_t value = 0;
    for (; i < valueText.size(); ++i) {
        if (!isDigit(valueText[i]))
            return wrongSyntax();
        value = value * 10 + (valueText[i] - '0');
    }
    if (negative)
        value = -value;
    // A word, signed or unsigned; anything wider is no answer of the gateway.
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<uint16_t>::max())
        return wrongSyntax();

    if (pValue)
        *pValue = static_cast<uint16_t>(value);
    return 0;
}

int CKivProtocolASCII::GetEventFromAnswer(const ProtocolRequest& /*request*/, std::span<const uint8_t> answer,
                                          int* pDone)
{
    const QByteArrayView line = lineOf(answer);
    // "end" in any case marks the last line: *pDone is set and nothing is stored.
    if (startsWithNoCase(line, "end")) {
        if (pDone)
            *pDone = 1;
        return 0;
    }
    if (IsErrorAnswer(line)) {
        const int code = ErrorAnswerCode(line);
        // Code -9 (digit '5') returns 0, the same as a line that is passed over.
        return code == -9 ? 0 : code;
    }
    // Lines that are no event lines are passed over.
    if (line.size() < 5 || line[4] != ':')
        return 0;
    // Four hex digits before the ':' give the sequence number; a non-hex digit passes the line
    // over.
    uint32_t sequence = 0;
    for (char c : line.first(4)) {
        const int v = hexValue(c);
        if (v < 0)
            return 0;
        sequence = sequence * 16 + static_cast<uint32_t>(v);
    }
    uint32_t numbers[kEventNumbers] = {};
    int count = 0;
    qsizetype i = 5;
    // Up to twelve hex numbers separated by blanks or tabs are read. Scanning stops at the first
    // character that is neither, such as ';'. Fewer than twelve numbers, or a number with more
    // than eight digits, pass the line over.
    while (count < kEventNumbers) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        int digits = 0;
        uint32_t value = 0;
        while (i < line.size() && hexValue(line[i]) >= 0) {
            if (++digits > kMaxHexDigits)
                return 0;
            value = value * 16 + static_cast<uint32_t>(hexValue(line[i]));
            ++i;
        }
        if (digits == 0)
            break;
        numbers[count++] = value;
    }
    if (count < kEventNumbers)
        return 0;
    const uint32_t type = numbers[0];
    // The type is parsed as hex, so the field "41" gives 65, which is 'A'. Only 0 and 'A' to 'E'
    // are accepted.
    if (type != 0 && (type < 'A' || type > 'E'))
        return 0;

    // Syntax and checksum are tested only after the numbers parse, so a broken event line returns
    // an error instead of being ignored.
    const qsizetype semicolon = line.indexOf(';', 5);
    if (semicolon < 0)
        return kWrongSyntax;
    if (line.size() < semicolon + 3 || line.sliced(semicolon + 1, 2) != CheckString(line.first(semicolon + 1)))
        return kWrongChecksum;

    EventEntry entry;
    entry.valid = 1;
    entry.sequence = static_cast<uint16_t>(sequence);
    entry.code = static_cast<uint16_t>(type);
    // Each number keeps its low byte only. StoreEvent's refusal of a duplicate or out-of-range
    // sequence is not reported, and the line still returns 0.
    entry.data[0] = static_cast<uint8_t>(type & 0xFF);
    for (size_t k = 0; k < kEventDataBytes; ++k)
        entry.data[1 + k] = static_cast<uint8_t>(numbers[1 + k] & 0xFF);
    StoreEvent(entry);
    return 0;
}

void CKivProtocolASCII::PrepareEventBuffers(int nCount)
{
    SingleLock lock(m_eventBufferLock);
    m_eventBuffers.clear();
    // Clearing drops the events of any earlier transfer. The count is clamped to 0 to 0xFFFF, the
    // range that four hex digits can number.
    m_eventBuffers.resize(static_cast<size_t>(std::clamp(nCount, 0, kMaxEventSlots)));
}

int CKivProtocolASCII::StoreEvent(const EventEntry& entry)
{
    SingleLock lock(m_eventBufferLock);
    // Sequences count from 1, so sequence n goes into slot n-1. Sequence 0 and numbers beyond the
    // prepared count are refused, and the first line stored in a slot stays there.
    if (entry.sequence == 0 || entry.sequence > m_eventBuffers.size())
        return 0;
    auto& slot = m_eventBuffers[entry.sequence - 1u];
    if (slot)
        return 0;
    slot = std::make_unique<EventEntry>(entry);
    return 1;
}

int CKivProtocolASCII::CopyEvents(const ProtocolRequest& /*request*/, EventRecordTable* pTable, int nCount)
{
    SingleLock lock(m_eventBufferLock);
    // Nothing is copied until every slot is filled, because an empty slot means a line is missing.
    for (const auto& entry : m_eventBuffers) {
        if (!entry)
            return kEventsIncomplete;
    }
    SortEventBuffers();

    // Records fill the table up to the smaller of nCount and its slot count. Without a table, the
    // first record reports a full table.
    const int capacity = pTable ? std::min(nCount, pTable->GetSlotCount()) : 0;
    const size_t n = m_eventBuffers.size();
    uint32_t expected = 1;
    for (size_t i = 0; i < n; ++i) {
        const EventEntry& entry = *m_eventBuffers[i];
        // After sorting, the sequences must run 1, 2, 3 and on without a gap.
        if (entry.sequence != expected)
            return kEventsIncomplete;

        std::optional<EventRecord> record;
        // An 'E' line is used only together with the 'D' line that directly follows it. An
        // unpaired 'E' is skipped and uses up one sequence number, while a pair uses two.
        if (entry.code == 'E') {
            const bool paired = i + 1 < n && m_eventBuffers[i + 1]->code == 'D'
                && m_eventBuffers[i + 1]->sequence == expected + 1;
            if (!paired) {
                ++expected;
                continue;
            }
            // Entry bytes 10 to 19 are data[2..11]: the "E" line's go to bytes 20 to 29, the
            // "D" line's take their place.
            EventEntry merged = entry;
            const EventEntry& second = *m_eventBuffers[i + 1];
            std::memcpy(merged.data + 12, entry.data + 2, 10);
            std::memcpy(merged.data + 2, second.data + 2, 10);
            // BuildEventRecord receives the bytes after the type byte.
            record = BuildEventRecord('E', std::span<const uint8_t>(merged.data + 1, sizeof merged.data - 1));
            ++i;
            expected += 2;
        } else {
            ++expected;
            // A type-0 line fills its sequence number but yields no record.
            if (entry.code == 0)
                continue;
            record = BuildEventRecord(entry.code, std::span<const uint8_t>(entry.data + 1, sizeof entry.data - 1));
        }
        // A line that BuildEventRecord returns no record for is skipped without error.
        if (!record)
            continue;
        // The first record that cannot be added returns table-full; records added before it stay
        // in the table.
        if (!pTable || pTable->GetCount() >= capacity || !pTable->Add(*record))
            return kEventTableFull;
    }
    return 0;
}

int CKivProtocolASCII::ReadAnswerLine(CSerialPort& port, std::span<uint8_t> answer, const AnswerTiming& timing)
{
    // The buffer is zeroed first, so the line is terminated wherever it stops.
    std::fill(answer.begin(), answer.end(), uint8_t{0});
    // The wait budget covers the whole line and is not renewed when characters arrive. With
    // readReply 3, the third timeout ends the read; with a value below 2, the first timeout does.
    int tries = timing.readReply;
    size_t length = 0;
    for (;;) {
        uint8_t c = 0;
        const int ret = port.Read(std::span<uint8_t>(&c, 1), timing.timeoutRead);
        if (ret == CSerialPort::kTimeout) {
            if (tries <= 1)
                return kAnswerTimeout;
            if (timing.timeoutReadNoAnswer > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(timing.timeoutReadNoAnswer));
            --tries;
            continue;
        }
        if (ret != 0)
            return ret;
        // The carriage return ends the line without being stored, and the answer time is set only
        // for a complete line.
        if (c == '\r') {
            SetAnswerTime();
            return 0;
        }
        // One byte stays free for the terminator.
        if (length + 1 >= answer.size())
            return kWrongSyntax;
        answer[length++] = c;
    }
}

int CKivProtocolASCII::CheckStatusWord(const ProtocolRequest& request, int nID, int nWord, int visValuesStartId)
{
    // Only the status block's first word is checked; any other word passes.
    if (nID != visValuesStartId)
        return 0;
    // The flag is set before the device check, so a word from another device still updates it.
    // Example: 0x8002 gives flag 0x8000 and expects device 3.
    m_nStatusFlag = nWord & 0x8000;
    if (request.nDeviceNr - 1 != (nWord & 7))
        return kRepeatBlock;
    return 0;
}

int CKivProtocolASCII::IsAnswerOrStatusExpired()
{
    if (CProtocol::IsAnswerExpired())
        return 1;
    // Even a fresh answer counts as expired while the last status word had bit 15 clear.
    return m_nStatusFlag.load() == 0 ? 1 : 0;
}

} // namespace nb
