#pragma once
#include "PlatformApi.h"
#include "ServiceSlot.h"

#include <QString>
#include <QUrl>

namespace nb NB_PLATFORM_API {

// Hands a document or a link to the desktop's handler. The Qt implementation lives with the
// user-interface code; library code only sees this interface, so its tests run headless.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the desktop took the URL.
    virtual bool openUrl(const QUrl& url) = 0;

    // The opener in force (see ScopedUrlOpener); a headless one (refuses, says so on stderr)
    // while none is.
    static UrlOpener& instance();
    static ServiceSlot<UrlOpener>& slot();
};

class HeadlessUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// Puts an opener in force for the lifetime of the object.
class ScopedUrlOpener : public ScopedService<UrlOpener> {
public:
    explicit ScopedUrlOpener(UrlOpener* opener) : ScopedService(UrlOpener::slot(), opener) {}
};

} // namespace nb
