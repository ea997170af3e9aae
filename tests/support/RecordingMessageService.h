#pragma once
#include "MessageService.h"

#include <mutex>
#include <vector>

namespace nb {

// Records every box and answers from a queue (then the box's default button).
class RecordingMessageService : public MessageService {
public:
    struct Box {
        QString text;
        QString caption;
        unsigned type = 0;
        unsigned helpContext = 0;
    };
    using MessageService::messageBox;
    int messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext) override;
    void beep(unsigned type) override;

    void queueAnswer(int answer);
    std::vector<Box> boxes() const;
    std::vector<unsigned> beeps() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::vector<unsigned> m_beeps;
    std::vector<int> m_answers;
};

} // namespace nb
