#pragma once
#include <QString>

class QWidget;

namespace nb {

// The program's help file and the way dialogs open a topic in it.
class ApplicationHelp {
public:
    // Dialog and page topics: this base plus the template id.
    static constexpr unsigned HID_BASE_RESOURCE = 0x20000;

    // Set at start-up from the help file configured for the language.
    static void SetHelpFile(const QString& path);
    static QString HelpFile();

    // Opens the topic through the help service; when it cannot be shown, tells the user why
    // (ShowHelpOrSayWhy) and answers false.
    static bool ShowContext(QWidget* owner, unsigned contextId);
};

} // namespace nb
