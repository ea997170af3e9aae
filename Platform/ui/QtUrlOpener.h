#pragma once
#include "UrlOpener.h"

namespace nb {

// Hands URLs to the desktop (QDesktopServices). Callers decide what may be opened; this only
// refuses what is neither a local file nor an http, https or mailto link.
class QtUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace nb
