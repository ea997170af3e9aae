#include "MessageService.h"

#include <atomic>
#include <cstdio>

namespace nb {
namespace {
HeadlessMessageService g_headless;
std::atomic<MessageService*> g_service{nullptr};
} // namespace

MessageService& MessageService::instance()
{
    MessageService* s = g_service.load();
    return s ? *s : g_headless;
}

void MessageService::install(MessageService* service)
{
    g_service.store(service);
}

int MessageService::defaultAnswer(unsigned type)
{
    const unsigned buttons = type & MB_TYPEMASK;
    const unsigned def = (type & MB_DEFMASK) >> 8;
    static const int table[6][3] = {
        {IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},      {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    if (buttons > 5)
        return IDOK;
    return table[buttons][def > 2 ? 0 : def];
}

int HeadlessMessageService::messageBox(const QString& text, const QString& caption, unsigned type)
{
    std::fprintf(stderr, "[%s] %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return defaultAnswer(type);
}

void HeadlessMessageService::beep(unsigned) {}

int RecordingMessageService::messageBox(const QString& text, const QString& caption, unsigned type)
{
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, caption, type});
    if (!m_answers.empty()) {
        const int a = m_answers.front();
        m_answers.erase(m_answers.begin());
        return a;
    }
    return defaultAnswer(type);
}

void RecordingMessageService::beep(unsigned type)
{
    std::lock_guard lock(m_mutex);
    m_beeps.push_back(type);
}

void RecordingMessageService::queueAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<RecordingMessageService::Box> RecordingMessageService::boxes() const
{
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<unsigned> RecordingMessageService::beeps() const
{
    std::lock_guard lock(m_mutex);
    return m_beeps;
}

void RecordingMessageService::clear()
{
    std::lock_guard lock(m_mutex);
    m_boxes.clear();
    m_beeps.clear();
    m_answers.clear();
}

} // namespace nb
