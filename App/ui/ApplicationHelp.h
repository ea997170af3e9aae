#pragma once
#include <QString>

class QWidget;

namespace nb {

// The program's help file and the way dialogs open a topic in it.
class ApplicationHelp {
public:
    // Dialog and page topics: this base plus the template id.
    static constexpr unsigned HID_BASE_RESOURCE = 0x20000;
    // The string shown when the help cannot be opened.
    static constexpr unsigned IDS_HELP_FAILED = 61703;

    // Set at start-up from the help file configured for the language.
    static void SetHelpFile(const QString& path);
    static QString HelpFile();

    // Opens the topic through the help service; tells the user when it cannot be shown.
    static bool ShowContext(QWidget* owner, unsigned contextId);
};

} // namespace nb
