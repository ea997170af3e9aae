/*
 * Serves the message service in force, or a headless one that prints each box to stderr and
 * answers the default button that defaultAnswer derives from the box's style.
 */
#include "MessageService.h"

#include <cstdio>

namespace nb {
namespace {
HeadlessMessageService g_headless;
} // namespace

ServiceSlot<MessageService>& MessageService::slot()
{
    static ServiceSlot<MessageService> slot;
    return slot;
}

MessageService& MessageService::instance()
{
    MessageService* s = slot().get();
    return s ? *s : g_headless;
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
    // The row is the button set and the column the default button, with a default past the third
    // taken as the first: MB_YESNO|MB_DEFBUTTON2 (0x104) gives table[4][1], IDNO.
    return table[buttons][def > 2 ? 0 : def];
}

int HeadlessMessageService::messageBox(const QString& text, const QString& caption, unsigned type, unsigned)
{
    std::fprintf(stderr, "[%s] %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    return defaultAnswer(type);
}

void HeadlessMessageService::beep(unsigned) {}

} // namespace nb
