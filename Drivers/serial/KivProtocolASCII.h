#pragma once
#include "Protocol.h"

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>

namespace nb {

class CSerialPort;

// The ASCII line protocol of the maker's serial gateway, shared by the gateway and the modem
// drivers. A request is one line without terminator: "KIV", a command letter, the address,
// the data and two check characters; an answer is one line per word (or per event) ending
// with a carriage return. This class builds the requests and evaluates the answers; the
// transport comes from the subclass.
class CKivProtocolASCII : public CProtocol {
public:
    static inline constexpr char kPrefix[] = "KIV";

    // Results of the evaluation.
    static constexpr int kWrongIdSyntax = -1;  // the answer does not start with a number
    static constexpr int kWrongSyntax = -23;   // no ";", wrong answered index, malformed line
    static constexpr int kWrongChecksum = -25;
    static constexpr int kAnswerTimeout = 232;
    // A request the line cannot address (see IsAddressable); it is not sent.
    static constexpr int kNotAddressable = -1;
    // The address of a word is device x 1000 + id, so ids run from 0 to 999.
    static constexpr int kMaxLineId = 999;

    // What reading one answer line takes (the drivers' TimeoutRead, ReadReply and
    // TimeoutReadNoAnswer).
    struct AnswerTiming {
        int timeoutRead = 0;          // ms to wait for each character
        int readReply = 0;            // waits one line may use (at least one)
        int timeoutReadNoAnswer = 0;  // ms to pause before waiting again
    };

    explicit CKivProtocolASCII(int bUseEcho);
    ~CKivProtocolASCII() override;

    // The request line into the buffer (a language-text piece holds its four characters on
    // entry); the extended line for single reads and writes when the request carries the
    // protocol variant. Answers the length; 0 when the line does not fit or the request is not
    // addressable.
    int BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message, int* pLength) override;
    // A value line "<number>:<value>;<check>": the value into *pValue, the number into
    // *pAnsweredId (0xFFFF for a line that carries none). Error answers yield their code.
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override;
    // An event line "<seq>:<type> <11 bytes>;<check>" is stored, "end" ends the transfer; lines
    // that are no event lines are ignored.
    int GetEventFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, int* pDone) override;
    // The stored events, in order, as records into the table; a turn-off event is the "E" line
    // with the "D" line after it.
    int CopyEvents(const ProtocolRequest& request, EventRecordTable* pTable, int nCount) override;
    // One empty slot per expected event line.
    void PrepareEventBuffers(int nCount) override;

    // "KIV", "r" or "w", the id and the value as four hexadecimal digits, the device as two
    // decimal digits, the check characters over everything after the prefix.
    virtual int BuildExtendedMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message,
                                     int* pLength);
    // Keeps an event line's entry in the slot of its sequence number; 1 stored, 0 refused (no
    // such slot, or the slot is taken).
    virtual int StoreEvent(const EventEntry& entry);

    // Whether the request line can name the word: reads, writes and event reads address it as
    // device x 1000 + id, so an id outside 0 to 999 would name another device's word. The
    // extended line and language-text pieces carry no such address.
    static bool IsAddressable(const ProtocolRequest& request);

    // The two check characters over the text.
    static QByteArray CheckString(QByteArrayView text);
    // Whether the line is an error answer ("ERR" in any case) and the result its code stands for.
    static bool IsErrorAnswer(QByteArrayView line);
    static int ErrorAnswerCode(QByteArrayView line);

    // Bit 15 of the first word of the last status block received.
    int GetStatusFlag() const { return m_nStatusFlag.load(); }

protected:
    // The shared parts of the gateway and modem drivers.

    // One answer line from the port into the buffer (terminated, without its carriage return);
    // sets the answer time when the line is complete. kAnswerTimeout once every wait is used,
    // kWrongSyntax for a line longer than the buffer, else the port's failure.
    int ReadAnswerLine(CSerialPort& port, std::span<uint8_t> answer, const AnswerTiming& timing);
    // For each word of a block answer: the status block's first word (id visValuesStartId)
    // sets the status flag and must come from the device asked (its low three bits are the
    // device number minus 1), else kRepeatBlock.
    int CheckStatusWord(const ProtocolRequest& request, int nID, int nWord, int visValuesStartId);
    // The base's answer-age test, or no status block with bit 15 set: 1.
    int IsAnswerOrStatusExpired();

    std::atomic<int> m_nStatusFlag{0};

private:
};

} // namespace nb
