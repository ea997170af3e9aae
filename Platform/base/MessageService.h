#pragma once
#include <QString>

#include <mutex>
#include <vector>

namespace nb {

// Message-box styles and answers with the values the system's code and stored settings use.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONHAND = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Message boxes, questions and beeps. The Qt implementation lives with the user-interface code;
// library code only sees this interface, so its tests run headless.
class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows a box and returns the button chosen (IDOK, IDYES, ...).
    virtual int messageBox(const QString& text, const QString& caption, unsigned type) = 0;
    virtual void beep(unsigned type) = 0;

    // The installed service; a headless one (stderr, default button) until one is installed.
    static MessageService& instance();
    // Not owned; nullptr goes back to the headless service.
    static void install(MessageService* service);

    // The button a box of this type answers when nobody can be asked.
    static int defaultAnswer(unsigned type);
};

class HeadlessMessageService : public MessageService {
public:
    int messageBox(const QString& text, const QString& caption, unsigned type) override;
    void beep(unsigned type) override;
};

// Test double: records every box and answers from a queue (then the default button).
class RecordingMessageService : public MessageService {
public:
    struct Box {
        QString text;
        QString caption;
        unsigned type = 0;
    };
    int messageBox(const QString& text, const QString& caption, unsigned type) override;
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

// Installs a service for the lifetime of the object (tests).
class ScopedMessageService {
public:
    explicit ScopedMessageService(MessageService* s) { MessageService::install(s); }
    ~ScopedMessageService() { MessageService::install(nullptr); }
};

} // namespace nb
