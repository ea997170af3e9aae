#pragma once
#include "PlatformApi.h"
#include <QEvent>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nb NB_PLATFORM_API {

// What PostMessage carried, plus the generation of the plant the message is about (0 when it
// names no model object).
struct PostedMessage {
    unsigned message = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
    uint64_t generation = 0;
};

// The open plant's generation: advanced whenever a plant is closed or opened, so that a message
// posted about the previous plant is recognised and dropped.
class PlantGeneration {
public:
    static uint64_t current();
    static uint64_t advance();
};

class MessageTarget;

// Shared between a target and everybody who posts to it; cleared when the target dies, so a
// worker thread never posts to a destroyed object. The operations are virtual so that they run
// in the code of the module that made the target: an event made by a driver library's copy of
// this code would be deleted through that library's code, perhaps after it was closed.
class MessageTargetHandle {
public:
    MessageTargetHandle() = default;
    virtual ~MessageTargetHandle() = default;
    MessageTargetHandle(const MessageTargetHandle&) = delete;
    MessageTargetHandle& operator=(const MessageTargetHandle&) = delete;

    virtual bool post(const PostedMessage& m);
    // Appends the messages to the target's batch and empties the vector. The batch goes over in
    // one event, which takes along what is appended until the target handles it; the messages
    // are handled one by one in the order they were appended, each with its own plant check.
    // Messages posted before or after a batch are handled before or after it. false (the vector emptied too) when
    // the target is gone.
    virtual bool postBatch(std::vector<PostedMessage>& messages);
    virtual bool alive() const;

private:
    friend class MessageTarget;
    mutable std::mutex m_mutex;
    MessageTarget* m_target = nullptr;
    // The batch whose event is still on its way: more is appended to it until a plain message
    // is posted after it.
    std::shared_ptr<std::vector<PostedMessage>> m_openBatch;
};
using MessageTargetRef = std::shared_ptr<MessageTargetHandle>;

// Receives messages posted from any thread and handles them on its own (the GUI) thread.
class MessageTarget : public QObject {
    Q_OBJECT
public:
    // A fixed number: every module's copy of this code must agree on it.
    static constexpr QEvent::Type kEventType = static_cast<QEvent::Type>(QEvent::User + 0x2E4E);
    static constexpr QEvent::Type kBatchEventType = static_cast<QEvent::Type>(QEvent::User + 0x2E4F);

    explicit MessageTarget(QObject* parent = nullptr);
    ~MessageTarget() override;

    MessageTargetRef ref() const { return m_ref; }
    bool post(unsigned message, intptr_t wParam = 0, intptr_t lParam = 0, uint64_t generation = 0);
    static bool post(const MessageTargetRef& target, unsigned message, intptr_t wParam = 0, intptr_t lParam = 0,
                     uint64_t generation = 0);
    // See MessageTargetHandle::postBatch; false without a target.
    static bool postBatch(const MessageTargetRef& target, std::vector<PostedMessage>& messages);

    void setHandler(std::function<void(const PostedMessage&)> handler);
    // Messages dropped because their plant is gone (for tests and diagnostics).
    int droppedCount() const { return m_dropped; }

protected:
    virtual void handleMessage(const PostedMessage& m);
    bool event(QEvent* e) override;

private:
    void deliver(const PostedMessage& m);
    void deliverBatch(const std::shared_ptr<std::vector<PostedMessage>>& batch);

    MessageTargetRef m_ref;
    std::function<void(const PostedMessage&)> m_handler;
    int m_dropped = 0;
    // Batched messages taken over but not handled yet. A handler that runs an event loop of its
    // own goes on with the rest, so the order holds.
    std::deque<PostedMessage> m_inbox;
};

} // namespace nb
