#include "Vci2.h"

#include "CanBitTiming.h"
#include "CanBoardDirectory.h"
#include "CanChannel.h"
#include "TickCount.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace nb {

namespace {

struct Queue {
    int chip = 0;
    int type = Vci2::TransmitQueue;
    int size = 1;
    std::vector<std::pair<uint32_t, uint32_t>> ids; // identifier, mask
};

struct Controller {
    CanBusAddress address;
    bool initialized = false;
    bool started = false;
    int mode = Vci2::StandardIds;
    uint8_t bt0 = 0;
    uint8_t bt1 = 0;
    uint32_t accCode = 0;
    uint32_t accMask = 0;
    CanChannel channel;
};

struct Board {
    QString key;
    Vci2ReceiveFunction receive = nullptr;
    // Guards the settings and queues; the receiving threads take it.
    std::mutex mutex;
    // Serializes what opens, uses and closes the channels; never taken by a receiving thread.
    std::mutex channelMutex;
    std::vector<std::unique_ptr<Controller>> controllers;
    std::map<uint16_t, Queue> queues;
    int objects = 0;
};

std::mutex g_mutex;
std::map<int, std::shared_ptr<Board>> g_boards;
int g_nextBoard = 0;
std::atomic<uint16_t> g_nextHandle{0};
std::atomic<int> g_download{1};

std::shared_ptr<Board> findBoard(int handle)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_boards.find(handle);
    return it == g_boards.end() ? nullptr : it->second;
}

uint16_t nextHandle()
{
    uint16_t handle;
    do
        handle = ++g_nextHandle;
    while (handle == 0);
    return handle;
}

void tell(Vci2MessageFunction messages, const QString& text)
{
    if (messages)
        messages(text.toLocal8Bit().constData());
}

bool wantsFormat(int mode, bool extended)
{
    return extended == (mode == Vci2::ExtendedIds);
}

// Runs on the controller's thread.
void deliver(const std::shared_ptr<Board>& board, int chip, std::span<const CanMessage> messages)
{
    std::vector<std::pair<uint16_t, std::vector<Vci2ReceiveObject>>> batches;
    Vci2ReceiveFunction receive;
    {
        std::lock_guard lock(board->mutex);
        const Controller& c = *board->controllers[static_cast<size_t>(chip)];
        if (!c.started || !board->receive)
            return;
        receive = board->receive;
        for (const auto& [handle, queue] : board->queues) {
            if (queue.chip != chip || queue.type != Vci2::ReceiveQueue)
                continue;
            std::vector<Vci2ReceiveObject> objects;
            for (const CanMessage& m : messages) {
                if (!wantsFormat(c.mode, m.extended) || ((m.id ^ c.accCode) & c.accMask) != 0)
                    continue;
                const bool assigned = std::any_of(queue.ids.begin(), queue.ids.end(), [&](const auto& entry) {
                    return ((m.id ^ entry.first) & entry.second) == 0;
                });
                if (!assigned)
                    continue;
                Vci2ReceiveObject o;
                o.timeStamp = GetTickCount();
                o.id = m.id;
                const uint8_t length = std::min<uint8_t>(m.length, CanMessage::kMaxLength);
                o.lengthAndFlags = static_cast<uint8_t>(length | (m.remote ? Vci2ReceiveObject::kRemoteRequest : 0)
                                                        | (m.extended ? Vci2ReceiveObject::kExtended : 0));
                std::memcpy(o.data, m.data.data(), length);
                objects.push_back(o);
            }
            if (!objects.empty())
                batches.emplace_back(handle, std::move(objects));
        }
    }
    // The receive function runs without the board's lock, in batches no larger than its queue.
    for (const auto& [handle, objects] : batches) {
        int size;
        {
            std::lock_guard lock(board->mutex);
            const auto it = board->queues.find(handle);
            size = it == board->queues.end() ? 1 : it->second.size;
        }
        for (size_t first = 0; first < objects.size(); first += static_cast<size_t>(size)) {
            const size_t n = std::min(objects.size() - first, static_cast<size_t>(size));
            receive(handle, static_cast<uint16_t>(n), objects.data() + first);
        }
    }
}

Controller* controllerOf(Board& board, int chip)
{
    if (chip < 0 || static_cast<size_t>(chip) >= board.controllers.size())
        return nullptr;
    return board.controllers[static_cast<size_t>(chip)].get();
}

void stopAll(Board& board)
{
    std::lock_guard channels(board.channelMutex);
    {
        std::lock_guard lock(board.mutex);
        for (auto& c : board.controllers)
            c->started = false;
    }
    for (auto& c : board.controllers)
        c->channel.close();
}

} // namespace

QString Vci2::BoardKey(int boardType, int index)
{
    return QStringLiteral("%1.%2").arg(boardType).arg(index);
}

int Vci2::SetDownload(int flag)
{
    g_download = flag;
    return kSuccess;
}

int Vci2::GetDownload()
{
    return g_download;
}

int Vci2::PrepareRegisteredBoard(int boardType, int boardIndex, Vci2MessageFunction messages,
                                 Vci2ReceiveFunction receive)
{
    return prepare(BoardKey(boardType, boardIndex), messages, receive);
}

int Vci2::PrepareBoard(int boardType, int parameter, int /*irq*/, Vci2MessageFunction messages,
                       Vci2ReceiveFunction receive)
{
    return prepare(BoardKey(boardType, parameter), messages, receive);
}

int Vci2::prepare(const QString& key, Vci2MessageFunction messages, Vci2ReceiveFunction receive)
{
    QString error;
    const std::optional<CanBoardDirectory::Entry> entry = CanBoardDirectory::lookup(key, &error);
    if (!entry) {
        tell(messages, error);
        return kErrorBoardEntry;
    }
    CanBusAddress first;
    first.plugin = entry->plugin;
    first.interfaceName = entry->interfaces.value(0);
    if (!CanBoardDirectory::isAvailable(first, &error)) {
        tell(messages, error);
        return kErrorUnavailable;
    }

    auto board = std::make_shared<Board>();
    board->key = key;
    board->receive = receive;
    for (const QString& name : entry->interfaces) {
        auto c = std::make_unique<Controller>();
        c->address.plugin = entry->plugin;
        c->address.interfaceName = name;
        board->controllers.push_back(std::move(c));
    }

    {
        std::lock_guard lock(g_mutex);
        const bool inUse = std::any_of(g_boards.begin(), g_boards.end(),
                                       [&](const auto& entry) { return entry.second->key == key; });
        if (!inUse) {
            const int handle = g_nextBoard++;
            g_boards[handle] = std::move(board);
            return handle;
        }
    }
    // Told without the layer's lock: the function is the caller's.
    tell(messages, QStringLiteral("The CAN board %1 is in use.").arg(key));
    return kErrorBoardInUse;
}

int Vci2::TestBoard(int handle, Vci2MessageFunction messages)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board)
        return kFailure;
    for (const auto& c : board->controllers) {
        QString error;
        if (!CanBoardDirectory::isAvailable(c->address, &error)) {
            tell(messages, error);
            return kFailure;
        }
    }
    return kSuccess;
}

int Vci2::InitController(int handle, int chip, uint8_t bt0, uint8_t bt1, int mode)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board || (mode != StandardIds && mode != ExtendedIds))
        return kFailure;
    std::lock_guard channels(board->channelMutex);
    Controller* c = controllerOf(*board, chip);
    if (!c)
        return kFailure;
    {
        std::lock_guard lock(board->mutex);
        c->started = false;
        c->bt0 = bt0;
        c->bt1 = bt1;
        c->mode = mode;
        c->initialized = true;
    }
    c->channel.close();
    return kSuccess;
}

int Vci2::SetAcceptance(int handle, int chip, uint32_t code, uint32_t mask)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board)
        return kFailure;
    std::lock_guard lock(board->mutex);
    Controller* c = controllerOf(*board, chip);
    if (!c || !c->initialized)
        return kFailure;
    c->accCode = code;
    c->accMask = mask;
    return kSuccess;
}

int Vci2::ConfigQueue(int handle, int chip, int type, int size, int /*limit*/, int /*time*/,
                      int /*timeStampResolution*/, uint16_t* queue)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board || !queue || (type != TransmitQueue && type != ReceiveQueue) || size < 1 || size > 0xFFFF)
        return kFailure;
    std::lock_guard lock(board->mutex);
    if (!controllerOf(*board, chip))
        return kFailure;
    Queue q;
    q.chip = chip;
    q.type = type;
    q.size = size;
    const uint16_t h = nextHandle();
    board->queues[h] = std::move(q);
    *queue = h;
    return kSuccess;
}

int Vci2::ConfigBufferObject(int handle, int chip, int /*type*/, uint32_t id, uint16_t* object)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board || !object || id > CanMessage::kMaxExtendedId)
        return kFailure;
    std::lock_guard lock(board->mutex);
    if (!controllerOf(*board, chip))
        return kFailure;
    ++board->objects;
    *object = nextHandle();
    return kSuccess;
}

int Vci2::AssignReceiveIds(int handle, uint16_t queue, int /*mode*/, uint32_t id, uint32_t mask)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board)
        return kFailure;
    std::lock_guard lock(board->mutex);
    const auto it = board->queues.find(queue);
    if (it == board->queues.end() || it->second.type != ReceiveQueue)
        return kFailure;
    it->second.ids.emplace_back(id, mask);
    return kSuccess;
}

int Vci2::StartController(int handle, int chip)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board)
        return kFailure;
    std::lock_guard channels(board->channelMutex);
    Controller* c = controllerOf(*board, chip);
    if (!c)
        return kFailure;
    CanBusAddress address;
    int capacity = 1;
    {
        std::lock_guard lock(board->mutex);
        if (!c->initialized)
            return kFailure;
        if (c->started)
            return kSuccess;
        address = c->address;
        address.bitRate = CanBitTiming::bitRate(c->bt0, c->bt1);
        for (const auto& [h, q] : board->queues) {
            if (q.chip == chip && q.type == TransmitQueue)
                capacity = std::max(capacity, q.size);
        }
    }
    c->channel.setTransmitCapacity(capacity);
    // The board object outlives the channel: ResetBoard closes it before the board goes.
    Board* raw = board.get();
    std::weak_ptr<Board> weak = board;
    if (!c->channel.open(address, [weak, chip](std::span<const CanMessage> messages) {
            if (const std::shared_ptr<Board> b = weak.lock())
                deliver(b, chip, messages);
        }))
        return kFailure;
    std::lock_guard lock(raw->mutex);
    c->started = true;
    return kSuccess;
}

int Vci2::Transmit(int handle, uint16_t queue, uint32_t id, int length, const uint8_t* data)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board || length < 0 || length > CanMessage::kMaxLength || (length > 0 && !data))
        return kFailure;
    std::lock_guard channels(board->channelMutex);
    CanMessage m;
    Controller* c;
    {
        std::lock_guard lock(board->mutex);
        const auto it = board->queues.find(queue);
        if (it == board->queues.end() || it->second.type != TransmitQueue)
            return kFailure;
        c = controllerOf(*board, it->second.chip);
        if (!c || !c->started)
            return kFailure;
        m.extended = c->mode == ExtendedIds;
    }
    m.id = id;
    m.length = static_cast<uint8_t>(length);
    if (length > 0)
        std::memcpy(m.data.data(), data, static_cast<size_t>(length));
    return c->channel.send(m) ? kSuccess : kFailure;
}

int Vci2::ResetBoard(int handle)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board)
        return kFailure;
    stopAll(*board);
    return kSuccess;
}

int Vci2::ReleaseBoard(int handle)
{
    const std::shared_ptr<Board> board = findBoard(handle);
    if (!board)
        return kFailure;
    stopAll(*board);
    std::lock_guard lock(g_mutex);
    g_boards.erase(handle);
    return kSuccess;
}

int Vci2::PreparedBoards()
{
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_boards.size());
}

} // namespace nb
