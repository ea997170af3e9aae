#include "Can3Protocol.h"

#include "Can3Settings.h"
#include "Vci3.h"

#include <cstring>

namespace nb {

CCan3Protocol::CCan3Protocol(int bUseEcho) : CCanBusProtocol(bUseEcho) {}

CCan3Protocol::~CCan3Protocol()
{
    if (IsOpen())
        CloseBoard();
    StopReceiving();
}

QString CCan3Protocol::GetDescription()
{
    return QStringLiteral("IXXAT VCI3 - CAN");
}

std::unique_ptr<CCanBusSettings> CCan3Protocol::CreateSettings(CConfig* config)
{
    return std::make_unique<CCan3Settings>(config);
}

CCan3Settings* CCan3Protocol::GetCan3Settings() const
{
    return static_cast<CCan3Settings*>(GetSettings());
}

int CCan3Protocol::OpenBoard()
{
    const CCan3Settings& s = *GetCan3Settings();
    int32_t device = 0;
    const Vci3::Result opened = Vci3::DeviceOpen(static_cast<uint64_t>(s.GetBoardId()), &device);
    Log(3, QStringLiteral("vciDeviceOpen BoardId=%1 --> ret=%2").arg(s.GetBoardId()).arg(QString::number(opened, 16)));
    if (opened != Vci3::kOk || device <= 0) {
        m_device = -1;
        return kErrorPrepare;
    }
    m_device = device;

    const int chip = s.GetChip();
    const int protocol = s.GetProtocol();
    m_extended = protocol == CCan3Settings::kProtocolExtended;
    int32_t controller = -1;
    if (Vci3::ControllerOpen(device, chip, &controller) != Vci3::kOk)
        return FailOpen(kErrorController);
    m_controller = controller;
    if (Vci3::ControllerInitialize(controller, protocol, s.GetBT0(), s.GetBT1()) != Vci3::kOk)
        return FailOpen(kErrorController);
    if (Vci3::ControllerSetAcceptance(controller, m_extended ? 1 : 0, 0, 0) != Vci3::kOk)
        return FailOpen(kErrorFilter);
    int32_t channel = -1;
    if (Vci3::ChannelOpen(device, chip, 0, &channel) != Vci3::kOk)
        return FailOpen(kErrorQueue);
    m_channel = channel;
    if (Vci3::ChannelInitialize(channel, 100, 1, 100, 1) != Vci3::kOk)
        return FailOpen(kErrorQueue);
    if (Vci3::ControllerStart(controller, 1) != Vci3::kOk || Vci3::ChannelActivate(channel, 1) != Vci3::kOk)
        return FailOpen(kErrorStart);

    m_stop = 0;
    m_receiver = std::thread([this, channel] { ReceiveLoop(channel); });
    return 0;
}

int CCan3Protocol::FailOpen(int code)
{
    // What was opened is closed again, so that the failure leaves nothing connected.
    if (m_channel.load() > 0)
        Vci3::ChannelClose(m_channel);
    if (m_controller > 0)
        Vci3::ControllerClose(m_controller);
    Vci3::DeviceClose(m_device);
    m_channel = -1;
    m_controller = -1;
    m_device = -1;
    return code;
}

void CCan3Protocol::StopReceiving()
{
    m_stop = 1;
    if (m_receiver.joinable())
        m_receiver.join();
}

int CCan3Protocol::CloseBoard()
{
    m_stop = 1;
    // Closing the channel wakes the receiving thread at once.
    bool ok = Vci3::ChannelClose(m_channel) == Vci3::kOk;
    StopReceiving();
    ok = Vci3::ControllerClose(m_controller) == Vci3::kOk && ok;
    ok = Vci3::DeviceClose(m_device) == Vci3::kOk && ok;
    if (!ok)
        return kErrorDisconnect;
    m_channel = -1;
    m_controller = -1;
    m_device = -1;
    return 0;
}

void CCan3Protocol::ReceiveLoop(int32_t channel)
{
    while (!m_stop.load()) {
        Vci3Message message;
        const Vci3::Result r = Vci3::ChannelReadMessage(channel, kReadTimeoutMs, &message);
        if (r == Vci3::kErrorTimeout)
            continue;
        if (r != Vci3::kOk)
            break; // the channel is gone
        SetAnswerTime();
        if (message.type != Vci3Message::kTypeData || (message.flags & Vci3Message::kRemoteRequest))
            continue;
        OnFrame(message.id, message.data, message.length());
    }
}

int CCan3Protocol::WriteMessage(const ProtocolRequest& request, std::span<const uint8_t> message)
{
    if (const int ret = BeginRequest(request); ret != 0)
        return ret;
    const int32_t channel = m_channel.load();
    if (message.size() > static_cast<size_t>(kFrameSize) || channel <= 0)
        return kErrorSend;
    Vci3Message m;
    m.id = static_cast<uint32_t>(GetWriteCanId());
    m.type = Vci3Message::kTypeData;
    m.flags = static_cast<uint8_t>(message.size() | (m_extended ? Vci3Message::kExtended : 0));
    std::memcpy(m.data, message.data(), message.size());
    const Vci3::Result r = Vci3::ChannelSendMessage(channel, kSendTimeoutMs, &m);
    if (r == Vci3::kErrorTimeout)
        return kErrorSendTimeout;
    return r == Vci3::kOk ? 0 : kErrorSend;
}

} // namespace nb
