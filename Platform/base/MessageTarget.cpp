#include "MessageTarget.h"

#include <QCoreApplication>

namespace nb {
namespace {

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
    QCoreApplication::postEvent(m_target, new PostedMessageEvent(m));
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
    std::lock_guard lock(m_ref->m_mutex);
    m_ref->m_target = nullptr;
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

void MessageTarget::setHandler(std::function<void(const PostedMessage&)> handler)
{
    m_handler = std::move(handler);
}

void MessageTarget::handleMessage(const PostedMessage& m)
{
    if (m_handler)
        m_handler(m);
}

bool MessageTarget::event(QEvent* e)
{
    if (e->type() != kEventType)
        return QObject::event(e);
    // Not dynamic_cast: the event may come from another module's copy of this class.
    const PostedMessage m = static_cast<PostedMessageEvent*>(e)->message;
    if (m.generation != 0 && m.generation != PlantGeneration::current()) {
        ++m_dropped;
        return true;
    }
    handleMessage(m);
    return true;
}

} // namespace nb
