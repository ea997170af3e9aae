#include "RecordingMessageService.h"

namespace nb {

int RecordingMessageService::messageBox(const QString& text, const QString& caption, unsigned type,
                                        unsigned helpContext)
{
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, caption, type, helpContext});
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
