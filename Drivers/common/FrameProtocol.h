#pragma once
#include "Protocol.h"

namespace nb {

// The protocol of the devices that talk in 8-byte frames (CAN, direct serial, demonstration).
// Builds and checks the frames and turns the event frames collected during an event read into
// records. The transport comes from the subclass.
//
// Request and answer frame: command (0xFF read, 0xEE write and event read, 0xBB text piece),
// device number (the text check byte for a text piece), id big-endian, value big-endian (the
// four characters for a text piece), two check bytes (XOR of the even and of the odd bytes).
class CFrameProtocol : public CProtocol {
public:
    static constexpr uint8_t kCommandRead = 0xFF;
    static constexpr uint8_t kCommandWrite = 0xEE;
    static constexpr uint8_t kCommandText = 0xBB;
    static constexpr int kFrameSize = 8;

    // Answers with the wrong command byte; wrong id or check bytes.
    static constexpr int kWrongCommand = -1;
    static constexpr int kWrongAnswer = -23;

    // Frame codes of the event frames, in pairs.
    static constexpr uint16_t kCodeNormal = 0xF0;   // first data byte "A"
    static constexpr uint16_t kCodeTurnOff = 0xF2;  // two pairs, the first "D" or "E"
    static constexpr uint16_t kCodeDuration = 0xF4; // letter "B"
    static constexpr uint16_t kCodeMaximum = 0xF6;  // first data byte "C"

    explicit CFrameProtocol(int bUseEcho);

    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override;
    int BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message,
                     int* pLength) override;
    int CopyEvents(const ProtocolRequest& request, EventRecordTable* pTable, int nCount) override;
    // Two slots per record: an event is two frames (a turn-off event two pairs).
    void PrepareEventBuffers(int nCount) override;

    // Keeps one event frame (sequence number, code, the frame's six data bytes in data[0..5]) in
    // its slot pair; 1 stored, 0 refused. Safe to call from the receiving thread.
    virtual int StoreEventFrame(const EventEntry& entry);
    // XOR of the little-endian words of the data; an odd last byte goes into the low byte. 1.
    virtual int WordChecksum(uint16_t* pChecksum, std::span<const uint8_t> data);
    // The check byte of a text piece over the given frame bytes (2 to 7) for the request's
    // device. 1.
    virtual int TextCheckByte(uint8_t* pCheck, const ProtocolRequest& request, std::span<const uint8_t> data);

private:
};

} // namespace nb
