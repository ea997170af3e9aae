/*
 * Carries messages from any thread to a MessageTarget as queued Qt events, one per message or one
 * per batch, posted under the shared handle's mutex while the target lives. On its own thread the
 * target passes each message to its handler unless the message's plant generation is stale. A
 * batch takes further appended messages until the target takes it over or a plain message is
 * posted.
 */
#include "MessageTarget.h"

#include <QCoreApplication>

namespace nb {
namespace {

// Starts at 1, so generation 0 stays free to mean a message about no plant.
std::atomic<uint64_t> g_generation{1};

class PostedMessageEvent : public QEvent {
public:
    explicit PostedMessageEvent(const PostedMessage& m)
        : QEvent(MessageTarget::kEventType)
        , message(m)
    {
    }
    PostedMessage message;
};

class PostedBatchEvent : public QEvent {
public:
    explicit PostedBatchEvent(std::shared_ptr<std::vector<PostedMessage>> messages)
        : QEvent(MessageTarget::kBatchEventType)
        , batch(std::move(messages))
    {
    }
    std::shared_ptr<std::vector<PostedMessage>> batch;
};

} // namespace

uint64_t PlantGeneration::current()
{
    return g_generation.load();
}

uint64_t PlantGeneration::advance()
{
    return ++g_generation;
}

bool MessageTargetHandle::post(const PostedMessage& m)
{
    std::lock_guard lock(m_mutex);
    if (!m_target)
        return false;
    // postEvent takes ownership of the event; holding the lock keeps the destructor from clearing
    // m_target while it is queued.
    QCoreApplication::postEvent(m_target, new PostedMessageEvent(m));
    // What is batched from now on comes after this message.
    m_openBatch.reset();
    return true;
}

bool MessageTargetHandle::postBatch(std::vector<PostedMessage>& messages)
{
    std::lock_guard lock(m_mutex);
    if (!m_target) {
        messages.clear();
        return false;
    }
    if (messages.empty())
        return true;
    if (m_openBatch) {
        m_openBatch->insert(m_openBatch->end(), messages.begin(), messages.end());
        messages.clear();
        return true;
    }
    m_openBatch = std::make_shared<std::vector<PostedMessage>>();
    m_openBatch->swap(messages);
    // Posted under the lock, so the events keep the order of the calls.
    QCoreApplication::postEvent(m_target, new PostedBatchEvent(m_openBatch));
    return true;
}

bool MessageTargetHandle::alive() const
{
    std::lock_guard lock(m_mutex);
    return m_target != nullptr;
}

MessageTarget::MessageTarget(QObject* parent)
    : QObject(parent)
    , m_ref(std::make_shared<MessageTargetHandle>())
{
    m_ref->m_target = this;
}

MessageTarget::~MessageTarget()
{
    // Cleared under the handle's lock, so a post on another thread cannot queue an event for this
    // object once it is destroyed.
    std::lock_guard lock(m_ref->m_mutex);
    m_ref->m_target = nullptr;
    m_ref->m_openBatch.reset();
}

bool MessageTarget::post(unsigned message, intptr_t wParam, intptr_t lParam, uint64_t generation)
{
    return m_ref->post({message, wParam, lParam, generation});
}

bool MessageTarget::post(const MessageTargetRef& target, unsigned message, intptr_t wParam, intptr_t lParam,
                         uint64_t generation)
{
    return target && target->post({message, wParam, lParam, generation});
}

bool MessageTarget::postBatch(const MessageTargetRef& target, std::vector<PostedMessage>& messages)
{
    if (!target) {
        messages.clear();
        return false;
    }
    return target->postBatch(messages);
}

void MessageTarget::setHandler(std::function<void(const PostedMessage&)> handler)
{
    m_handler = std::move(handler);
}

void MessageTarget::handleMessage(const PostedMessage& m)
{
    if (m_handler)
        m_handler(m);
}

void MessageTarget::deliver(const PostedMessage& m)
{
    // Generation 0 always passes; any other must equal the current one. For example, a message
    // stamped 3 that arrives after advance() made the generation 4 is counted and dropped.
    if (m.generation != 0 && m.generation != PlantGeneration::current()) {
        ++m_dropped;
        return;
    }
    handleMessage(m);
}

void MessageTarget::deliverBatch(const std::shared_ptr<std::vector<PostedMessage>>& batch)
{
    std::vector<PostedMessage> taken;
    {
        std::lock_guard lock(m_ref->m_mutex);
        // Emptied under the lock so that concurrent appends cannot race. Once this batch is no
        // longer the open one, a later postBatch starts a new event.
        taken.swap(*batch);
        if (m_ref->m_openBatch == batch)
            m_ref->m_openBatch.reset();
    }
    m_inbox.insert(m_inbox.end(), taken.begin(), taken.end());
    // Each message is checked against the plant when its turn comes: a handler before it may
    // have closed the plant.
    while (!m_inbox.empty()) {
        // Copied and popped before delivery, so a handler running a nested event loop that reaches
        // deliverBatch again continues after this message instead of repeating it.
        const PostedMessage m = m_inbox.front();
        m_inbox.pop_front();
        deliver(m);
    }
}

bool MessageTarget::event(QEvent* e)
{
    // Not dynamic_cast: the event may come from another module's copy of this class.
    if (e->type() == kBatchEventType) {
        deliverBatch(static_cast<PostedBatchEvent*>(e)->batch);
        return true;
    }
    if (e->type() != kEventType)
        return QObject::event(e);
    deliver(static_cast<PostedMessageEvent*>(e)->message);
    return true;
}

} // namespace nb
