#pragma once
#include <QString>

#include <cstdint>
#include <vector>

namespace nb {

// One CAN message of the VCI3 layer: 20 bytes.
#pragma pack(push, 1)
struct Vci3Message {
    static constexpr uint8_t kTypeData = 0;
    static constexpr uint8_t kLengthMask = 0x0F;
    static constexpr uint8_t kRemoteRequest = 0x40;
    static constexpr uint8_t kExtended = 0x80;

    uint32_t timeStamp = 0; // milliseconds, monotonic
    uint32_t id = 0;
    // The information: byte 0 the message type, byte 2 the length (low nibble) and the flags.
    uint8_t type = kTypeData;
    uint8_t reserved1 = 0;
    uint8_t flags = 0;
    uint8_t reserved2 = 0;
    uint8_t data[8] = {};

    int length() const { return flags & kLengthMask; }
};
#pragma pack(pop)
static_assert(sizeof(Vci3Message) == 20);

// What the VCI3 layer tells of a board.
struct Vci3DeviceInfo {
    uint64_t boardId = 0;
    // "<plugin>:<interface>, ..." of its controllers, as the board directory names them.
    QString description;
    int controllers = 0;
};

// The device, controller and channel interface the VCI3 CAN driver is written against, on CAN
// channels: a device is a board of CanBoardDirectory (its key is the decimal board identifier),
// a controller one of its buses, a channel a message queue on a controller. Results are 0 for
// success, else one of the error codes below.
class Vci3 {
public:
    using Result = uint32_t;
    static constexpr Result kOk = 0;
    static constexpr Result kErrorFailed = 0xE0010001;
    static constexpr Result kErrorInvalidHandle = 0xE0010002;
    static constexpr Result kErrorInvalidArgument = 0xE0010003;
    static constexpr Result kErrorNotFound = 0xE0010004;    // no such board, or a bad entry
    static constexpr Result kErrorUnavailable = 0xE0010005; // the bus cannot be reached
    static constexpr Result kErrorInUse = 0xE0010006;
    static constexpr Result kErrorNotReady = 0xE0010007;    // controller or channel not running
    static constexpr Result kErrorTimeout = 0xE001000B;

    // Controller modes (bits): which identifier formats are sent and received.
    static constexpr int kModeStandard = 1;
    static constexpr int kModeExtended = 2;

    // Opens the board; the handle is above 0. A board is open at most once at a time.
    static Result DeviceOpen(uint64_t boardId, int32_t* device);
    // Closes the board with its controllers and channels.
    static Result DeviceClose(int32_t device);
    static Result DeviceGetInfo(int32_t device, Vci3DeviceInfo* info);
    // The boards that the directory names (the default board 0 always among them), for the
    // board selection.
    static std::vector<Vci3DeviceInfo> ListDevices();

    static Result ControllerOpen(int32_t device, int chip, int32_t* controller);
    // Mode bits and bit timing (see CanBitTiming); a started controller is stopped.
    static Result ControllerInitialize(int32_t controller, int mode, uint8_t bt0, uint8_t bt1);
    // The acceptance filter of one identifier format; code and mask 0 let every frame pass.
    static Result ControllerSetAcceptance(int32_t controller, int extended, uint32_t code, uint32_t mask);
    // 1 connects the controller's bus, 0 disconnects it.
    static Result ControllerStart(int32_t controller, int start);
    static Result ControllerClose(int32_t controller);

    static Result ChannelOpen(int32_t device, int chip, int exclusive, int32_t* channel);
    // Queue sizes in messages (1 to 65535); thresholds are kept only.
    static Result ChannelInitialize(int32_t channel, int receiveSize, int receiveThreshold, int transmitSize,
                                    int transmitThreshold);
    static Result ChannelActivate(int32_t channel, int activate);
    // Waits up to timeoutMs for a message; kErrorTimeout when none came. A channel that is
    // closed meanwhile answers kErrorInvalidHandle at once.
    static Result ChannelReadMessage(int32_t channel, int timeoutMs, Vci3Message* message);
    // Queues a data message, waiting up to timeoutMs for room; kErrorTimeout when none came.
    static Result ChannelSendMessage(int32_t channel, int timeoutMs, const Vci3Message* message);
    static Result ChannelClose(int32_t channel);
    // Messages dropped because the receive queue was full, since the channel was opened.
    static uint64_t ChannelOverruns(int32_t channel);

    static QString BoardKey(uint64_t boardId);
    // Devices open (tests).
    static int OpenDevices();
};

} // namespace nb
