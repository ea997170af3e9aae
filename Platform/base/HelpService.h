#pragma once
#include "PlatformApi.h"
#include "ServiceSlot.h"

#include <QObject>
#include <QString>

namespace nb NB_PLATFORM_API {

// Opens a help file at the topic of a context id. The Qt implementation lives with the
// user-interface code; library code only sees this interface, so its tests run headless.
class HelpService {
public:
    // Why a help was not shown, beside the errno values of the file (ENOENT, EACCES, ...).
    enum Failure : int {
        noHelpFile = -1, // none is configured
        noViewer = -2,   // the desktop has nothing that shows the file
    };

    virtual ~HelpService() = default;
    // False when the help could not be shown (no such file, nothing to show it with); error, when
    // given, gets why: an errno value of the file or a Failure.
    // owner is the window the help belongs to, or null.
    virtual bool showContext(QObject* owner, const QString& helpFile, unsigned contextId, int* error = nullptr) = 0;

    // The service in force (see ScopedHelpService); a headless one (shows nothing, answers
    // false) while none is.
    static HelpService& instance();
    static ServiceSlot<HelpService>& slot();

    // The program's help file (set at start from the language's configuration): the file that
    // message boxes with a help context open. Thread-safe.
    static void setProgramHelpFile(const QString& path);
    static QString programHelpFile();
};

class HeadlessHelpService : public HelpService {
public:
    bool showContext(QObject* owner, const QString& helpFile, unsigned contextId, int* error = nullptr) override;
};

// Puts a help service in force for the lifetime of the object.
class ScopedHelpService : public ScopedService<HelpService> {
public:
    explicit ScopedHelpService(HelpService* service) : ScopedService(HelpService::slot(), service) {}
};

} // namespace nb
