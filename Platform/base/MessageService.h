#pragma once
#include "PlatformApi.h"
#include "ServiceSlot.h"

#include <QString>

namespace nb NB_PLATFORM_API {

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
    // Shows a box and returns the button chosen (IDOK, IDYES, ...). A box with a help context
    // opens that topic of the program's help file (HelpService::programHelpFile) through the
    // help service when the user asks for help in it; 0: no help.
    virtual int messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext) = 0;
    int messageBox(const QString& text, const QString& caption, unsigned type)
    {
        return messageBox(text, caption, type, 0);
    }
    virtual void beep(unsigned type) = 0;

    // The service in force (see ScopedMessageService); a headless one (stderr, default button)
    // while none is.
    static MessageService& instance();
    static ServiceSlot<MessageService>& slot();

    // The button a box of this type answers when nobody can be asked.
    static int defaultAnswer(unsigned type);
};

class HeadlessMessageService : public MessageService {
public:
    using MessageService::messageBox;
    int messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext) override;
    void beep(unsigned type) override;
};

// Puts a message service in force for the lifetime of the object.
class ScopedMessageService : public ScopedService<MessageService> {
public:
    explicit ScopedMessageService(MessageService* service) : ScopedService(MessageService::slot(), service) {}
};

} // namespace nb
