// The CAN drivers' receiving side: the frames that arrive on identifiers 800 to 830 (answers,
// status broadcasts, event frames, short and stray frames) while requests run, and the stored
// ID-Mappings that route the broadcasts. The input is the ID-Mappings value (a length byte and
// that many bytes), a script of 32 bytes, then the frames: a count byte before each request's
// batch, and per frame the identifier, the length and eight data bytes.
#include "CanBusProtocol.h"
#include "ProtocolFuzz.h"

using namespace nb;

namespace {

class ScriptedCan : public CCanBusProtocol {
public:
    ScriptedCan(fuzz::FuzzInput& frames, CanIdMap idMap, int bufferOffset, int retries)
        : CCanBusProtocol(1), m_frames(frames), m_idMap(std::move(idMap)), m_bufferOffset(bufferOffset),
          m_retries(retries)
    {
    }

    QString GetDescription() override { return QString(); }
    // The frames of the next batch, handed over as the receiving thread would.
    int WriteMessage(const ProtocolRequest& request, std::span<const uint8_t>) override
    {
        BeginRequest(request);
        const int count = m_frames.byte() % 5;
        for (int i = 0; i < count && !m_frames.atEnd(); ++i) {
            const uint32_t canId = kFirstDeviceId + m_frames.byte() % 33;
            const int length = m_frames.byte() % 10;
            uint8_t frame[8] = {};
            const QByteArray bytes = m_frames.bytes(8);
            std::memcpy(frame, bytes.constData(), static_cast<size_t>(bytes.size()));
            OnFrame(canId, frame, length);
        }
        return 0;
    }

protected:
    std::unique_ptr<CCanBusSettings> CreateSettings(CConfig*) override
    {
        auto settings = std::make_unique<CCanBusSettings>(nullptr, 0);
        settings->SetIdMappings(m_idMap);
        settings->SetBufferOffset(m_bufferOffset);
        // Nothing is waited for: the frames of a request are there before its answer is asked for.
        settings->SetTimeoutRead(0);
        settings->SetRetryCount(m_retries);
        return settings;
    }
    bool IsOpen() const override { return true; }
    int OpenBoard() override { return 0; }
    int CloseBoard() override { return 0; }

private:
    fuzz::FuzzInput& m_frames;
    CanIdMap m_idMap;
    int m_bufferOffset;
    int m_retries;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    fuzz::FuzzInput in(data, size);
    const QByteArray stored = in.bytes(in.byte());
    CanIdMap idMap;
    if (CCanBusSettings::LoadIdMappings(stored, idMap))
        NB_FUZZ_CHECK(CCanBusSettings::StoreIdMappings(idMap).size() <= stored.size());
    else
        NB_FUZZ_CHECK(idMap.empty()); // left as it was
    const QByteArray scriptBytes = in.bytes(32);
    fuzz::FuzzInput script(reinterpret_cast<const uint8_t*>(scriptBytes.constData()), static_cast<size_t>(scriptBytes.size()));
    const uint8_t setup = script.byte();

    ScriptedCan protocol(in, idMap, static_cast<int8_t>(script.byte()), setup % 3);
    protocol.AfterNew();
    fuzz::playRequests(protocol, script);
    for (const auto& [canId, device] : idMap)
        protocol.GetStatusWords(device);
    protocol.BeforeDelete();
    return 0;
}
