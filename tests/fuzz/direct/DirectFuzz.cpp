// The direct serial driver's answers: 8-byte frames, block answers and 18-byte event answers,
// fed to the request loops. The input is a script of 32 bytes (settings and requests), then
// the answers, each a length byte and that many bytes.
#include "DirectProtocol.h"
#include "ProtocolFuzz.h"

#include <deque>

using namespace nb;

namespace {

class ScriptedDirect : public CDirectProtocol {
public:
    explicit ScriptedDirect(int bUseEcho) : CDirectProtocol(bUseEcho) {}

    std::deque<QByteArray> answers;

    int WriteMessage(const ProtocolRequest&, std::span<const uint8_t>) override { return 0; }
    // As the port reader fills the answer: as many bytes as came, the rest left zero.
    int ReadAnswer(const ProtocolRequest&, std::span<uint8_t> answer) override
    {
        std::fill(answer.begin(), answer.end(), uint8_t{0});
        if (answers.empty())
            return kWrongCheck;
        const QByteArray bytes = answers.front();
        answers.pop_front();
        std::memcpy(answer.data(), bytes.constData(), std::min(answer.size(), static_cast<size_t>(bytes.size())));
        SetAnswerTime();
        return 0;
    }
    // The frame check without the pause after a failure, which only spaces the retries.
    int GetValueFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, uint16_t* pValue,
                           uint16_t* pAnsweredId) override
    {
        return CFrameProtocol::GetValueFromAnswer(request, answer, pValue, pAnsweredId);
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
    ScopedProtocolSettings published(&settings);

    ScriptedDirect protocol((setup >> 2) & 1);
    while (!rest.atEnd())
        protocol.answers.push_back(rest.bytes(rest.byte()));
    fuzz::playRequests(protocol, script);
    return 0;
}
