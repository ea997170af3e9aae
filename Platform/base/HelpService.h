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
    virtual ~HelpService() = default;
    // False when the help could not be shown (no such file, nothing to show it with).
    // owner is the window the help belongs to, or null.
    virtual bool showContext(QObject* owner, const QString& helpFile, unsigned contextId) = 0;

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
    bool showContext(QObject* owner, const QString& helpFile, unsigned contextId) override;
};

// Puts a help service in force for the lifetime of the object.
class ScopedHelpService : public ScopedService<HelpService> {
public:
    explicit ScopedHelpService(HelpService* service) : ScopedService(HelpService::slot(), service) {}
};

} // namespace nb
