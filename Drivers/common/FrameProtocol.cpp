#include "FrameProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace nb {

namespace {

constexpr size_t kEventBlockSize = 22;

bool commandOfKind(int kind, uint8_t* command)
{
    switch (kind) {
    case ProtocolRequest::Read: *command = CFrameProtocol::kCommandRead; return true;
    case ProtocolRequest::Write:
    case ProtocolRequest::EventMemory: *command = CFrameProtocol::kCommandWrite; return true;
    case ProtocolRequest::LanguageText: *command = CFrameProtocol::kCommandText; return true;
    default: return false;
    }
}

} // namespace

CFrameProtocol::CFrameProtocol(int bUseEcho)
    : CProtocol(bUseEcho)
{
}

int CFrameProtocol::BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message, int* pLength)
{
    uint8_t command = 0;
    if (message.size() < kFrameSize || !commandOfKind(request.nKind, &command)) {
        if (pLength)
            *pLength = 0;
        return 0;
    }
    const auto id = static_cast<uint16_t>(request.nID);
    if (request.nKind == ProtocolRequest::LanguageText) {
        // The buffer holds the piece's four characters on entry.
        uint8_t text[4];
        std::memcpy(text, message.data(), sizeof text);
        message[0] = command;
        message[2] = static_cast<uint8_t>(id >> 8);
        message[3] = static_cast<uint8_t>(id);
        std::memcpy(message.data() + 4, text, sizeof text);
        TextCheckByte(&message[1], request, message.subspan(2, 6));
    } else {
        const auto value = static_cast<uint16_t>(nValue);
        message[0] = command;
        message[1] = static_cast<uint8_t>(request.nDeviceNr);
        message[2] = static_cast<uint8_t>(id >> 8);
        message[3] = static_cast<uint8_t>(id);
        message[4] = static_cast<uint8_t>(value >> 8);
        message[5] = static_cast<uint8_t>(value);
        message[6] = message[0] ^ message[2] ^ message[4];
        message[7] = message[1] ^ message[3] ^ message[5];
    }
    if (pLength)
        *pLength = kFrameSize;
    return kFrameSize;
}

int CFrameProtocol::GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                       uint16_t* pValue, uint16_t* /*pAnsweredId*/)
{
    uint8_t command = 0;
    if (!commandOfKind(request.nKind, &command) || answer.size() < kFrameSize || answer[0] != command)
        return kWrongCommand;
    const auto answeredId = static_cast<uint16_t>((answer[2] << 8) | answer[3]);
    if (answeredId != static_cast<uint16_t>(request.nID))
        return kWrongAnswer;

    if (request.nKind == ProtocolRequest::LanguageText) {
        uint8_t check = 0;
        TextCheckByte(&check, request, answer.subspan(2, 6));
        return answer[1] == check ? 0 : kWrongAnswer;
    }

    // The little-endian words at 0, 2 and 4 XOR-ed give the word at 6.
    const unsigned even = answer[0] ^ answer[2] ^ answer[4];
    const unsigned odd = answer[1] ^ answer[3] ^ answer[5];
    if (even != answer[6] || odd != answer[7])
        return kWrongAnswer;
    if (pValue)
        *pValue = static_cast<uint16_t>((answer[4] << 8) | answer[5]);
    return 0;
}

int CFrameProtocol::TextCheckByte(uint8_t* pCheck, const ProtocolRequest& request, std::span<const uint8_t> data)
{
    uint8_t x = 0;
    for (uint8_t b : data)
        x ^= b;
    const auto nibble = static_cast<uint8_t>((x >> 4) ^ (x & 0x0F));
    // Devices 1 to 16 fill exactly the low nibble.
    const auto device = static_cast<uint8_t>(request.nDeviceNr - 1);
    if (pCheck)
        *pCheck = static_cast<uint8_t>((nibble << 4) | device);
    return 1;
}

int CFrameProtocol::WordChecksum(uint16_t* pChecksum, std::span<const uint8_t> data)
{
    uint16_t sum = 0;
    const size_t words = data.size() / 2;
    for (size_t i = 0; i < words; ++i)
        sum ^= static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (data.size() % 2)
        sum ^= data[data.size() - 1];
    if (pChecksum)
        *pChecksum = sum;
    return 1;
}

void CFrameProtocol::PrepareEventBuffers(int nCount)
{
    SingleLock lock(m_eventBufferLock);
    m_eventBuffers.clear();
    m_eventBuffers.resize(static_cast<size_t>(std::max(nCount, 0)) * 2);
}

int CFrameProtocol::StoreEventFrame(const EventEntry& entry)
{
    if (entry.sequence == 0)
        return 0;
    // Computed in 16 bits, as the device numbers its events.
    const auto index = static_cast<uint16_t>((entry.sequence - 1) * 2);

    SingleLock lock(m_eventBufferLock);
    if (size_t{index} + 1 >= m_eventBuffers.size())
        return 0;
    auto& first = m_eventBuffers[index];
    auto& second = m_eventBuffers[size_t{index} + 1];
    // A repeated transfer sends the frames held already again; a second copy of one would take
    // the slot of the frame still missing.
    if ((first && first->code == entry.code) || (second && second->code == entry.code))
        return 0;
    for (auto* slot : {&first, &second}) {
        if (!*slot) {
            *slot = std::make_unique<EventEntry>(entry);
            return 1;
        }
    }
    return 0;
}

int CFrameProtocol::CopyEvents(const ProtocolRequest& /*request*/, EventRecordTable* pTable, int nCount)
{
    SingleLock lock(m_eventBufferLock);
    for (const auto& entry : m_eventBuffers) {
        if (!entry)
            return kEventsIncomplete;
    }
    SortEventBuffers();

    const size_t slotCount = m_eventBuffers.size();
    if (slotCount < 2)
        return 0;
    const int capacity = pTable ? std::min(nCount, pTable->GetSlotCount()) : 0;

    int pair = 1;
    for (size_t i = 0; i + 1 < slotCount; i += 2, ++pair) {
        const EventEntry& first = *m_eventBuffers[i];
        const EventEntry& second = *m_eventBuffers[i + 1];
        if (first.sequence != pair || second.sequence != pair)
            return kEventsIncomplete;

        std::array<uint8_t, kEventBlockSize> block{};
        std::memcpy(block.data(), first.data, 6);
        std::memcpy(block.data() + 6, second.data, 6);
        if (first.code == kCodeDuration)
            block[0] = 'B';
        bool valid = first.valid && second.valid;

        if (first.code == kCodeTurnOff) {
            // The values of a turn-off event continue in the next pair.
            if (i + 3 >= slotCount)
                return kEventsIncomplete;
            const EventEntry& third = *m_eventBuffers[i + 2];
            const EventEntry& fourth = *m_eventBuffers[i + 3];
            if (third.sequence != pair + 1 || fourth.sequence != pair + 1)
                return kEventsIncomplete;
            i += 2;
            ++pair;
            std::memcpy(block.data(), third.data, 6);
            std::memcpy(block.data() + 6, fourth.data, 6);
            block[0] = 'E';
            std::memcpy(block.data() + 12, first.data + 2, 4);
            std::memcpy(block.data() + 16, second.data, 6);
            valid = valid && third.valid && fourth.valid;
        }
        if (!valid)
            continue;

        const std::optional<EventRecord> record =
            BuildEventRecord(block[0], std::span<const uint8_t>(block).subspan(1));
        if (!record)
            continue;
        if (!pTable || pTable->GetCount() >= capacity || !pTable->Add(*record))
            return kEventTableFull;
    }
    return 0;
}

} // namespace nb
