#include "ProtocolSettings.h"

#include <atomic>

namespace nb {

namespace {
// Set on the thread that prepares the protocol object, read by every requesting thread.
std::atomic<ProtocolSettings*> g_current{nullptr};
} // namespace

ProtocolSettings* ProtocolSettings::GetCurrent()
{
    return g_current.load(std::memory_order_acquire);
}

void ProtocolSettings::SetCurrent(ProtocolSettings* settings)
{
    g_current.store(settings, std::memory_order_release);
}

int ProtocolSettings::RetryCount()
{
    const ProtocolSettings* s = GetCurrent();
    return s ? s->GetRetryCount() : kDefaultRetryCount;
}

int ProtocolSettings::TimeoutStatusNoResponse()
{
    const ProtocolSettings* s = GetCurrent();
    return s ? s->GetTimeoutStatusNoResponse() : kDefaultTimeoutStatusNoResponse;
}

int ProtocolSettings::RcNoAnswer()
{
    const ProtocolSettings* s = GetCurrent();
    return s ? s->GetRcNoAnswer() : kDefaultRcNoAnswer;
}

int ProtocolSettings::RcNoAnswerWait()
{
    const ProtocolSettings* s = GetCurrent();
    return s ? s->GetRcNoAnswerWait() : kDefaultRcNoAnswerWait;
}

int ProtocolSettings::ProtocolVariant()
{
    const ProtocolSettings* s = GetCurrent();
    return s ? s->GetProtocolVariant() : kDefaultProtocolVariant;
}

} // namespace nb
