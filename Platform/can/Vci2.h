#pragma once
#include <QString>

#include <cstdint>

namespace nb {

// One received frame as the VCI2 layer hands it to a receive function: 18 bytes.
#pragma pack(push, 1)
struct Vci2ReceiveObject {
    static constexpr uint8_t kLengthMask = 0x0F;
    static constexpr uint8_t kRemoteRequest = 0x10;
    static constexpr uint8_t kExtended = 0x20;

    uint32_t timeStamp = 0; // milliseconds, monotonic
    uint32_t id = 0;
    uint8_t lengthAndFlags = 0; // length in the low nibble, then the flags above
    uint8_t data[8] = {};
    uint8_t reserved = 0;
};
#pragma pack(pop)
static_assert(sizeof(Vci2ReceiveObject) == 18);

// Called on a thread of the layer with a batch of frames of one receive queue.
using Vci2ReceiveFunction = void (*)(uint16_t queue, uint16_t count, const Vci2ReceiveObject* objects);
// Receives the layer's texts about a board (failures of the preparation and of the board test).
using Vci2MessageFunction = void (*)(const char* text);

// The board-and-queue interface the VCI2 CAN driver is written against, on CAN channels: a board
// is a set of controllers, each one bus of CanBoardDirectory (the board's key is
// "<board type>.<index>"); queues carry frames to and from a controller. Results are 1 for
// success and 0 for failure, except for the board preparation, which answers the board handle
// or a negative error.
//
// Receive functions run on the controllers' threads; after ResetBoard (or ReleaseBoard) has
// returned, none of the board's runs any more.
class Vci2 {
public:
    static constexpr int kSuccess = 1;
    static constexpr int kFailure = 0;

    // Results of the board preparation.
    static constexpr int kErrorBoardEntry = -1;   // the board's entry in the directory is bad
    static constexpr int kErrorUnavailable = -2;  // its first controller's bus cannot be reached
    static constexpr int kErrorBoardInUse = -3;   // prepared already and not released

    enum QueueType { TransmitQueue = 0, ReceiveQueue = 1 };
    // Controller modes: the identifier format sent and received.
    enum Mode { StandardIds = 0, ExtendedIds = 1 };

    // Whether firmware is loaded into the board before it is prepared; the interfaces here need
    // none, so the flag is only kept. 1.
    static int SetDownload(int flag);
    static int GetDownload();

    // The board that the board registry knows by type and index.
    static int PrepareRegisteredBoard(int boardType, int boardIndex, Vci2MessageFunction messages,
                                      Vci2ReceiveFunction receive);
    // The board given by its classic parameters: type, the type's parameter (segment, port, slot
    // or board number) and interrupt (not used here).
    static int PrepareBoard(int boardType, int parameter, int irq, Vci2MessageFunction messages,
                            Vci2ReceiveFunction receive);
    // Checks that every controller's bus can be reached; failures are told to messages.
    static int TestBoard(int board, Vci2MessageFunction messages);

    // Bit timing (see CanBitTiming) and mode of a controller (0 first); a started controller is
    // stopped.
    static int InitController(int board, int chip, uint8_t bt0, uint8_t bt1, int mode);
    // Frames pass when (id XOR code) AND mask is 0; 0, 0 lets every frame pass.
    static int SetAcceptance(int board, int chip, uint32_t code, uint32_t mask);
    // A queue of size frames (1 to 65535) on a controller; limit, time and time-stamp resolution
    // are kept only. Queue handles are unique in the process.
    static int ConfigQueue(int board, int chip, int type, int size, int limit, int time, int timeStampResolution,
                           uint16_t* queue);
    // A buffer object for remote requests of one identifier.
    static int ConfigBufferObject(int board, int chip, int type, uint32_t id, uint16_t* object);
    // Frames whose identifier matches id under mask go to the receive queue.
    static int AssignReceiveIds(int board, uint16_t queue, int mode, uint32_t id, uint32_t mask);
    // Connects the controller's bus; from then on frames are received and can be sent.
    static int StartController(int board, int chip);
    // Queues one frame on a transmit queue; 0 when the controller is not running, the queue is
    // full or the frame is not one the controller can send.
    static int Transmit(int board, uint16_t queue, uint32_t id, int length, const uint8_t* data);
    // Stops every controller of the board; queues and settings stay.
    static int ResetBoard(int board);
    // Resets and forgets the board.
    static int ReleaseBoard(int board);

    static QString BoardKey(int boardType, int index);
    // Boards prepared and not released (tests).
    static int PreparedBoards();

private:
    static int prepare(const QString& key, Vci2MessageFunction messages, Vci2ReceiveFunction receive);
};

} // namespace nb
