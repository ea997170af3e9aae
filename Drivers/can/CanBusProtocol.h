#pragma once
#include "CanBusSettings.h"
#include "FrameProtocol.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace nb {

class CConfig;

// Shows the CAN drivers' settings dialogs for the driver configuration; answers -1 when it
// could show none (no user interface), else 0 or more.
using CanPropertiesEditor = int (*)(CConfig* config);

// What the two CAN drivers share: the frames of the frame protocol, one per CAN message.
// Requests go out with the identifier WriteCanID; answers and spontaneous frames come in with
// the identifiers 800 to 830. The devices broadcast their status words (first data byte 0xDD),
// which are kept per device (through ID-Mappings) and serve the status-block reads without bus
// traffic; during an event-memory read their event frames (codes 0xF0 to 0xF7) are collected
// for the frame class.
//
// A subclass supplies the transport: opening and closing the board, sending a request, and a
// receiving thread that hands each frame to OnFrame. Everything the receiving side keeps
// belongs to the object: the status buffers under the buffer lock, the event buffers under
// the event-buffer lock, the answer under its own lock.
class CCanBusProtocol : public CFrameProtocol {
public:
    static constexpr int kErrorPrepare = -1000;        // board preparation or device open failed
    static constexpr int kErrorBoardTest = -1001;      // board test failed
    static constexpr int kErrorQueue = -1002;          // queue or channel set-up failed
    static constexpr int kErrorStart = -1003;          // start failed
    static constexpr int kErrorController = -1004;     // controller initialisation failed
    static constexpr int kErrorFilter = -1005;         // acceptance filter failed
    static constexpr int kErrorObjects = -1006;        // object set-up failed
    static constexpr int kErrorAssign = -1007;         // receive identifier assignment failed
    static constexpr int kErrorConnected = -1008;      // Connect while connected
    static constexpr int kErrorDisconnect = -1009;     // Disconnect failed
    static constexpr int kErrorNotConnected = -1011;   // Disconnect while not connected
    static constexpr int kErrorNoAnswer = -1013;       // nothing within TimeoutRead
    static constexpr int kErrorSendTimeout = -17;
    static constexpr int kErrorSend = -18;

    static constexpr uint32_t kFirstDeviceId = 800;
    static constexpr uint32_t kLastDeviceId = 830;
    static constexpr uint8_t kBroadcast = 0xDD;
    static constexpr size_t kAnswerSize = 32;

    explicit CCanBusProtocol(int bUseEcho);
    ~CCanBusProtocol() override;

    // Creates the settings on the driver configuration, publishes them for the request loop and
    // loads them.
    void AfterNew() override;
    void BeforeDelete() override;
    // Reads the plant file name and the settings again, then opens the board.
    int Connect() override;
    int Disconnect() override;
    // 0 not connected, 2 no answer for TimeoutStatusNoResponse seconds, else 1.
    int IsConnected() override;
    // Below VisValuesStartID word by word; from there on out of the device's status buffer,
    // starting at word BufferOffset of the caller's buffer (and never beyond its end).
    int ReadBlock(int nDeviceNr, int nID, std::span<uint16_t> words, int nCount) override;
    int ReadEventMemory(int nDeviceNr, int nID, EventRecordTable* pTable, int nCount) override;
    // The settings dialogs when the module has them (SetPropertiesEditor), else -1.
    int EditProperties() override;

    int ReadAnswer(const ProtocolRequest& request, std::span<uint8_t> answer) override;
    // The frame of the frame protocol, carrying 0 in place of a read's value.
    int BuildMessage(const ProtocolRequest& request, int nValue, std::span<uint8_t> message, int* pLength) override;
    // Waits for the end of the event transfer: done with the end frame; without it, 0 while
    // frames keep coming and kErrorNoAnswer once they stop. A transfer may take TimeoutRead for
    // each frame it can bring (two per event asked for, and the end frame) from its request
    // on; a device still sending after that gets kErrorNoAnswer, and the read is not asked
    // again, so that no device holds the request lock for as long as it keeps sending.
    int GetEventFromAnswer(const ProtocolRequest& request, std::span<const uint8_t> answer, int* pDone) override;
    void ClearEventBuffers() override;

    // The settings made by AfterNew; null before it and after BeforeDelete.
    CCanBusSettings* GetSettings() const { return m_settings.get(); }
    // A copy of a device's status buffer (empty when nothing came from it yet).
    std::vector<uint16_t> GetStatusWords(int nDeviceNr) const;
    // Frames of 800 to 830 dropped because they held fewer than 8 bytes.
    uint64_t GetShortFrames() const { return m_shortFrames.load(); }

    // The module's settings dialogs; the module's user-interface set-up installs them.
    static void SetPropertiesEditor(CanPropertiesEditor editor);

protected:
    virtual std::unique_ptr<CCanBusSettings> CreateSettings(CConfig* config) = 0;
    // Whether the board is open (the handle is valid).
    virtual bool IsOpen() const = 0;
    // Opens and starts the board with the settings; on failure everything opened is closed
    // again and the handle is invalid.
    virtual int OpenBoard() = 0;
    // 0, or kErrorDisconnect with the board left open.
    virtual int CloseBoard() = 0;

    // The transport calls this before it sends a request: both events reset, the id of the
    // awaited answer set. kErrorNoAnswer, with nothing to send, for an event read whose
    // transfer ran past its time; else 0.
    int BeginRequest(const ProtocolRequest& request);
    // One frame received (on the receiving thread).
    void OnFrame(uint32_t canId, const uint8_t* data, int length);

    // The values the transport needs, copied from the settings at AfterNew and Connect.
    int GetTimeoutRead() const { return m_timeoutRead.load(); }
    int GetWriteCanId() const { return m_writeCanId.load(); }
    static void Log(int level, const QString& text);

private:
    void ApplySettings();
    void StoreBroadcast(uint32_t canId, const uint8_t* data);
    void CollectEventFrame(const uint8_t* data);

    std::unique_ptr<CCanBusSettings> m_settings;
    // Connect and Disconnect one at a time.
    std::mutex m_connectMutex;

    // The status buffers, the map that finds them and the block's geometry.
    mutable CriticalSection m_bufferLock;
    std::map<uint16_t, std::vector<uint16_t>> m_deviceBuffers;
    CanIdMap m_idMap;
    int m_visValuesStartId = CCanBusSettings::kDefaultVisValuesStartId;
    int m_visValuesCount = CCanBusSettings::kDefaultVisValuesCount;
    int m_bufferOffset = CCanBusSettings::kDefaultBufferOffset;

    std::atomic<int> m_timeoutRead{CCanBusSettings::kDefaultTimeoutRead};
    std::atomic<int> m_writeCanId{CCanBusSettings::kDefaultWriteCanId};

    // The answer awaited and the last one received.
    std::mutex m_answerMutex;
    std::array<uint8_t, kAnswerSize> m_answer{};
    std::atomic<uint16_t> m_expectedId{0};
    Event m_answerEvent;
    Event m_endEvent;
    std::atomic<int> m_frameCount{0};
    std::atomic<int> m_eventMode{0};
    // When the last request went out (monotonic ms), and whether an event transfer overran.
    std::atomic<int64_t> m_requestSentMs{0};
    std::atomic<bool> m_eventOverrun{false};
    std::atomic<uint8_t> m_lastEventCode{0};
    std::atomic<uint64_t> m_shortFrames{0};
};

} // namespace nb
