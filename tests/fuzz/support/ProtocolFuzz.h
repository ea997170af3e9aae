#pragma once
// What the protocol targets share: settings of the fuzzer's choosing for the request loops, and
// a script of requests (reads, writes, blocks, texts, event memory) played against the answers
// of the input.
#include "EventRecordTable.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "Protocol.h"
#include "ProtocolSettings.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace nb::fuzz {

class FuzzProtocolSettings : public ProtocolSettings {
public:
    int retryCount = 1;
    int protocolVariant = 0;

    int GetRetryCount() const override { return retryCount; }
    int GetTimeoutStatusNoResponse() const override { return kDefaultTimeoutStatusNoResponse; }
    // Remote-control writes would pause: never asked for.
    int GetRcNoAnswer() const override { return 0; }
    int GetRcNoAnswerWait() const override { return 0; }
    int GetProtocolVariant() const override { return protocolVariant; }
};

// Up to eight requests, each chosen by a few bytes of the script, against whatever answers the
// protocol's transport hands out. Every buffer is exactly as large as the request says, so that
// a write past it is caught.
inline void playRequests(CProtocol& protocol, FuzzInput& script)
{
    for (int i = 0; i < 8 && !script.atEnd(); ++i) {
        const uint8_t op = script.byte();
        const int device = script.byte() % 16;
        const int id = script.word();
        const int count = script.byte() % 72;
        switch (op % 8) {
        case 0: {
            int value = 0;
            protocol.ReadInteger(device, id, &value);
            break;
        }
        case 1:
            protocol.WriteInteger(device, id, script.word(), 0);
            break;
        case 2: {
            std::vector<uint16_t> words(static_cast<size_t>(count));
            const std::vector<uint16_t> before = words;
            const int ret = protocol.ReadBlock(device, id, words, count);
            if (ret != 0)
                NB_FUZZ_CHECK(words == before); // a failed read leaves the buffer as it was
            break;
        }
        case 3: {
            std::vector<char> text(static_cast<size_t>(count));
            protocol.ReadString(device, id, text, count, op & 0x10);
            break;
        }
        case 4: {
            EventRecordTable table(count % 24);
            protocol.ReadEventMemory(device, id, &table, count % 24);
            NB_FUZZ_CHECK(table.GetCount() <= table.GetSlotCount());
            break;
        }
        case 5:
            protocol.WriteString(device, id, QByteArray("Text \xe4\xf6\xfc"), count % 20, op & 0x10);
            break;
        case 6:
            protocol.WriteLanguageText(device, id % 1000, QByteArray("Sprachtext \xdf"), count, op & 0x10);
            break;
        default:
            protocol.ResetEventMemory(device, id);
            break;
        }
    }
}

} // namespace nb::fuzz
