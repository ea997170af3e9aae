#include "CanProtocol.h"

#include "CanSettings.h"
#include "ResourceSource.h"
#include "Vci2.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace nb {

namespace {

constexpr unsigned kDescriptionString = 16064;
// The caller's description buffer holds this many characters with the terminator.
constexpr qsizetype kDescriptionBuffer = 260;

// The layer's receive function has no context: receive queue -> the object that owns it. Held
// while a batch is handed on, so that an object leaves the map only between batches.
std::mutex g_receiversMutex;
std::map<uint16_t, CCanProtocol*> g_receivers;

QString hex(int value)
{
    return QString::number(static_cast<uint32_t>(value), 16);
}

} // namespace

CCanProtocol::CCanProtocol(int bUseEcho) : CCanBusProtocol(bUseEcho) {}

CCanProtocol::~CCanProtocol()
{
    if (IsOpen())
        CloseBoard();
}

QString CCanProtocol::GetDescription()
{
    return LoadResString(kDescriptionString).left(kDescriptionBuffer - 1);
}

std::unique_ptr<CCanBusSettings> CCanProtocol::CreateSettings(CConfig* config)
{
    return std::make_unique<CCanSettings>(config);
}

CCanSettings* CCanProtocol::GetCanSettings() const
{
    return static_cast<CCanSettings*>(GetSettings());
}

void CCanProtocol::BoardMessage(const char* text)
{
    Log(1, QStringLiteral("VCI2: ") + QString::fromLocal8Bit(text));
}

void CCanProtocol::ReceiveFrames(uint16_t queue, uint16_t count, const Vci2ReceiveObject* objects)
{
    std::lock_guard lock(g_receiversMutex);
    const auto it = g_receivers.find(queue);
    if (it != g_receivers.end())
        it->second->OnReceive(count, objects);
}

void CCanProtocol::OnReceive(uint16_t count, const Vci2ReceiveObject* objects)
{
    SetAnswerTime();
    if (!objects)
        return;
    for (uint16_t i = 0; i < count; ++i) {
        const Vci2ReceiveObject& o = objects[i];
        if (o.lengthAndFlags & Vci2ReceiveObject::kRemoteRequest)
            continue;
        const int length = std::min<int>(o.lengthAndFlags & Vci2ReceiveObject::kLengthMask, sizeof o.data);
        OnFrame(o.id, o.data, length);
    }
}

int CCanProtocol::OpenBoard()
{
    const CCanSettings& s = *GetCanSettings();
    Vci2::SetDownload(s.GetDownloadVci());
    int board;
    if (s.GetUseXatReg()) {
        board = Vci2::PrepareRegisteredBoard(s.GetXatRegBoardType(), s.GetXatRegBoardIndex(), &BoardMessage,
                                             &ReceiveFrames);
        Log(3, QStringLiteral("VCI2_PrepareBoard BoardType=%1 BoardIndex=%2  --> ret=%3")
                   .arg(hex(s.GetXatRegBoardType()))
                   .arg(s.GetXatRegBoardIndex())
                   .arg(hex(board)));
    } else {
        board = Vci2::PrepareBoard(s.GetBoardType(), s.GetBoardParameter(), s.GetIrq(), &BoardMessage, &ReceiveFrames);
        Log(3, QStringLiteral("VCI_PrepareBoard BoardType=%1 Parameter=%2 IRQ=%3  --> ret=%4")
                   .arg(hex(s.GetBoardType()))
                   .arg(s.GetBoardParameter())
                   .arg(s.GetIrq())
                   .arg(hex(board)));
    }
    if (board < 0) {
        m_board = -1;
        return kErrorPrepare;
    }
    m_board = board;

    if (s.GetTestBoard() && Vci2::TestBoard(board, &BoardMessage) != Vci2::kSuccess)
        return FailOpen(kErrorBoardTest);
    const int chip = s.GetChip();
    if (Vci2::InitController(board, chip, s.GetBT0(), s.GetBT1(), s.GetProtocol()) != Vci2::kSuccess)
        return FailOpen(kErrorController);
    if (Vci2::SetAcceptance(board, chip, 0, 0) != Vci2::kSuccess)
        return FailOpen(kErrorFilter);
    uint16_t transmitQueue = 0;
    if (Vci2::ConfigQueue(board, chip, Vci2::TransmitQueue, 100, 0, 0, 0, &transmitQueue) != Vci2::kSuccess)
        return FailOpen(kErrorQueue);
    m_transmitQueue = transmitQueue;
    for (int i = 0; i < kObjectCount; ++i) {
        if (Vci2::ConfigBufferObject(board, chip, 0, 256 + static_cast<uint32_t>(i), &m_objects[static_cast<size_t>(i)])
            != Vci2::kSuccess)
            return FailOpen(kErrorObjects);
    }
    if (Vci2::ConfigQueue(board, chip, Vci2::ReceiveQueue, 50, 1, 1, 100, &m_receiveQueue) != Vci2::kSuccess)
        return FailOpen(kErrorQueue);
    {
        std::lock_guard lock(g_receiversMutex);
        g_receivers[m_receiveQueue] = this;
    }
    // The receive queue takes the identifiers 800 to 831.
    if (Vci2::AssignReceiveIds(board, m_receiveQueue, 1, kFirstDeviceId, 0xFFE0) != Vci2::kSuccess)
        return FailOpen(kErrorAssign);
    if (Vci2::StartController(board, chip) != Vci2::kSuccess)
        return FailOpen(kErrorStart);
    return 0;
}

int CCanProtocol::FailOpen(int code)
{
    // A board half set up is released again, so that the failure leaves nothing connected.
    Vci2::ReleaseBoard(m_board);
    {
        std::lock_guard lock(g_receiversMutex);
        g_receivers.erase(m_receiveQueue);
    }
    m_board = -1;
    m_transmitQueue = 0;
    m_receiveQueue = 0;
    m_objects.fill(0);
    return code;
}

int CCanProtocol::CloseBoard()
{
    if (Vci2::ResetBoard(m_board) != Vci2::kSuccess || Vci2::ReleaseBoard(m_board) != Vci2::kSuccess)
        return kErrorDisconnect;
    // No batch runs any more once the board is released.
    {
        std::lock_guard lock(g_receiversMutex);
        g_receivers.erase(m_receiveQueue);
    }
    m_board = -1;
    m_transmitQueue = 0;
    m_receiveQueue = 0;
    m_objects.fill(0);
    return 0;
}

int CCanProtocol::WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message)
{
    if (const int ret = BeginRequest(request); ret != 0)
        return ret;
    const int board = m_board;
    const uint16_t queue = m_transmitQueue;
    if (board < 0 || message.size() > static_cast<size_t>(kFrameSize))
        return kErrorSend;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GetTimeoutRead());
    for (;;) {
        if (Vci2::Transmit(board, queue, static_cast<uint32_t>(GetWriteCanId()), static_cast<int>(message.size()),
                           message.data())
            == Vci2::kSuccess)
            return 0;
        // Disconnected meanwhile, or the queue stayed full.
        if (m_board != board || std::chrono::steady_clock::now() >= deadline)
            return kErrorSend;
        // The queue is full; it drains as the bus takes the frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace nb
