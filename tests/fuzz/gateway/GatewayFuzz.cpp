// The gateway's ASCII answers: value lines, error answers, status blocks and event lines, fed
// to the request loops of the protocol. The input is a script of 32 bytes (settings and
// requests), then the answer lines, each ending with a carriage return.
#include "KivProtocolASCII.h"
#include "ProtocolFuzz.h"

#include <deque>

using namespace nb;

namespace {

class ScriptedGateway : public CKivProtocolASCII {
public:
    explicit ScriptedGateway(int bUseEcho) : CKivProtocolASCII(bUseEcho) {}

    std::deque<QByteArray> answers;

    QString GetDescription() override { return QString(); }
    void AfterNew() override {}
    void BeforeDelete() override {}
    int Connect() override { return 0; }
    int Disconnect() override { return 0; }
    int IsConnected() override { return 1; }
    int EditProperties() override { return 0; }
    int WriteMessage(const ProtocolRequest&, std::span<const uint8_t>) override { return 0; }
    // As the serial reader hands a line over: terminated, without its carriage return.
    int ReadAnswer(const ProtocolRequest&, std::span<uint8_t> answer) override
    {
        std::fill(answer.begin(), answer.end(), uint8_t{0});
        if (answers.empty())
            return kAnswerTimeout;
        const QByteArray line = answers.front();
        answers.pop_front();
        if (static_cast<size_t>(line.size()) >= answer.size())
            return kWrongSyntax;
        std::memcpy(answer.data(), line.constData(), static_cast<size_t>(line.size()));
        SetAnswerTime();
        return 0;
    }
    // The gateway's own status-word check.
    int OnValueReceived(const ProtocolRequest& request, int nID, int nWord) override
    {
        return CheckStatusWord(request, nID, nWord, 40);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    fuzz::FuzzInput script(data, size < 32 ? size : 32);
    fuzz::FuzzInput rest(data, size);
    rest.bytes(32);

    fuzz::FuzzProtocolSettings settings;
    const uint8_t setup = script.byte();
    settings.retryCount = setup % 3;
    settings.protocolVariant = (setup >> 2) & 1;
    ScopedProtocolSettings published(&settings);

    ScriptedGateway protocol((setup >> 3) & 1);
    while (!rest.atEnd())
        protocol.answers.push_back(rest.until('\r'));
    fuzz::playRequests(protocol, script);
    return 0;
}
