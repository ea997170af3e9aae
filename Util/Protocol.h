#pragma once
#include "Event.h"
#include "EventRecord.h"
#include "EventRecordTable.h"
#include "MessageTarget.h"
#include "Object.h"

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace nb {

// One request as the request loop hands it to the transport operations.
struct ProtocolRequest {
    enum Kind : int32_t {
        Read = 0,         // ReadInteger, ReadBlock
        Write = 1,        // WriteInteger
        LanguageText = 2, // WriteLanguageText
        EventMemory = 3,  // ReadEventMemory
    };

    int32_t nKind = Read;
    int32_t nDeviceNr = 0;
    // The parameter id; text number x 4 + piece index for a language-text piece.
    int32_t nID = 0;
    // -1; during ReadBlock the index of the word whose answer is evaluated.
    int32_t nIndex = -1;
    // During ReadEventMemory the answers received in the current attempt.
    int32_t nAnswerCount = 0;
    // The settings' protocol variant for single reads and writes, else 0.
    int32_t nProtocolVariant = 0;
    // Free for the subclass (the direct serial driver marks its block reads here).
    int32_t nReserved = 0;
};
static_assert(sizeof(ProtocolRequest) == 28);

// One event-memory piece as a subclass stores it in the event buffers while an event read runs.
struct EventEntry {
    int32_t valid = 0;
    uint16_t sequence = 0; // 1-based event index
    uint16_t code = 0;     // frame code or type code, by subclass
    uint8_t data[24] = {};
};
static_assert(sizeof(EventEntry) == 32);

// The abstract device protocol. A driver module makes one object of its subclass; the main
// program uses it only through the virtual operations, whose order (after CObject's) is the
// contract between the two. The base implements the request loops on top of the transport operations the subclass
// supplies. Texts on the wire are Windows-1252 bytes.
class CProtocol : public CObject {
public:
    // Results of the base class. Every non-zero result is a failure.
    static constexpr int kEchoMismatch = 29;         // a write answered with another value
    static constexpr int kEventsIncomplete = -28;    // event memory incomplete or out of order
    static constexpr int kEventTableFull = -29;      // more events than the table holds
    static constexpr int kBlockFromOtherDevice = -24; // every block attempt answered by another device
    // From OnValueReceived only: drop the rest of the block answer and repeat the request.
    static constexpr int kRepeatBlock = -123;

    explicit CProtocol(int bUseEcho);
    ~CProtocol() override;
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    // --- the operations the main program calls, in this order ---

    // The driver's display name; the caller owns the copy.
    virtual QString GetDescription() = 0;
    virtual void AfterNew() = 0;
    virtual void BeforeDelete() = 0;
    virtual int Connect() = 0;
    virtual int Disconnect() = 0;
    // 0 not connected, 1 connected and answering, 2 connected without answers.
    virtual int IsConnected() = 0;
    // Stores the device's word into the low 16 bits of *pValue.
    virtual int ReadInteger(int nDeviceNr, int nID, int* pValue);
    // nMode 0 waits for the acknowledgement; 1 is the remote-control write that RcNoAnswer may
    // send without waiting.
    virtual int WriteInteger(int nDeviceNr, int nID, int nValue, int nMode);
    // Sends nCount/2 words from ids nID on; the first byte of each pair is the word's low byte.
    // Bytes that sText does not hold are sent as 0.
    virtual int WriteString(int nDeviceNr, int nID, QByteArrayView sText, int nCount, int bConvert2KivChar);
    // Fills nCount/2 words of the buffer (at most the buffer's size); an odd last byte is only
    // converted.
    virtual int ReadString(int nDeviceNr, int nID, std::span<char> buffer, int nCount, int bConvert2KivChar);
    // Reads nCount words (at most as many as the buffer holds) from ids nID on. On failure the
    // buffer is left as it was.
    virtual int ReadBlock(int nDeviceNr, int nID, std::span<uint16_t> words, int nCount);
    // Sends nCount/4 four-character pieces of the text (cut at its terminator and at 99
    // characters, padded with 0) as ids nNumber x 4 + piece.
    virtual int WriteLanguageText(int nDeviceNr, int nNumber, QByteArrayView sText, int nCount,
                                  int bConvert2KivChar);
    // Fills the table from its first slot with at most nCount records; the table is emptied first.
    virtual int ReadEventMemory(int nDeviceNr, int nID, EventRecordTable* pTable, int nCount);
    virtual int ResetEventMemory(int nDeviceNr, int nID);
    virtual int EditProperties() = 0;
    virtual int SetMonitorMode(void* pMonitor, int nMode);
    virtual void SetOwnerWindow(MessageTargetRef owner);

    // --- what a subclass supplies to the request loops ---

    virtual int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message) = 0;
    virtual int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) = 0;
    // Evaluates one answer; stores the value only on success.
    virtual int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                   uint16_t* pValue, uint16_t* pAnsweredId) = 0;
    // Writes the request into the message buffer (a language-text piece holds its four
    // characters on entry), sets *pLength and returns it.
    virtual int BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message,
                             int* pLength) = 0;
    // Evaluates one event-memory answer; *pDone = 1 when the transfer has ended.
    virtual int GetEventFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer,
                                   int* pDone) = 0;
    // Turns the event buffers into records; pTable may be null (no slot to fill).
    virtual int CopyEvents(const ProtocolRequest& request, EventRecordTable* pTable, int nCount) = 0;
    // Frees every entry and empties the event buffers.
    virtual void ClearEventBuffers();
    virtual void PrepareEventBuffers(int nCount) = 0;
    // kEventsIncomplete when any slot is empty, else 0.
    virtual int CheckEventBuffers();
    // Called for each word of a block answer; kRepeatBlock repeats the block request.
    virtual int OnValueReceived(const ProtocolRequest& request, int nID, int nWord);
    // 1 when no answer came yet or the last one is more than TimeoutStatusNoResponse seconds old.
    virtual int IsAnswerExpired();

    // --- not virtual ---

    void SetDllInstance(void* hModule) { m_hModule = hModule; }
    void* GetDllInstance() const { return m_hModule; }
    MessageTargetRef GetOwnerWindow() const;
    int GetUseEcho() const { return m_bUseEcho; }

    // Last answer time = now; returns 0, for use where an operation result is expected.
    int SetAnswerTime();
    void SetAnswerTime(time_t when) { m_lastAnswerTime.store(static_cast<int64_t>(when)); }
    time_t GetAnswerTime() const { return static_cast<time_t>(m_lastAnswerTime.load()); }
    int IsAnswerExpiredAt(time_t now) const;

    // Byte-wise conversion between Windows ANSI and the device character set.
    static void ConvertToDevice(std::span<char> bytes);
    static void ConvertFromDevice(std::span<char> bytes);

    // One event record from a raw event entry (event number, then the letter's fields); no
    // record for "D", for unknown letters and for an entry too short for its letter.
    static std::optional<EventRecord> BuildEventRecord(int letter, std::span<const uint8_t> entry);
    // Year (two digits), month, day, hour, minute, second -> local time_t; 0 for a date that
    // does not exist or a time outside the 32-bit range.
    static time_t ParseEventTime(std::span<const uint8_t> bytes);

    // What SetMonitorMode stored last, module-wide.
    static void* GetMonitor();
    static int GetMonitorMode();

protected:
    // Held around each request; re-entrant, so a subclass may take it again inside one.
    CriticalSection m_lock;
    // Guards the event buffers against the thread that receives event frames.
    CriticalSection m_eventBufferLock;
    // One slot per expected piece; empty until that piece arrives.
    std::vector<std::unique_ptr<EventEntry>> m_eventBuffers;
    uint16_t m_eventReadCode = 1;
    // Orders the filled event buffers by sequence, then code. Call with m_eventBufferLock held.
    void SortEventBuffers();
    uint16_t m_eventResetCode = 2;

private:
    int ValueRequestLoop(const ProtocolRequest& request, std::span<const uint8_t> message,
                         std::span<uint8_t> answer, uint16_t& value);

    void* m_hModule = nullptr;
    mutable std::mutex m_ownerMutex;
    MessageTargetRef m_owner;
    std::atomic<int64_t> m_lastAnswerTime{0};
    const int m_bUseEcho;
};

} // namespace nb
