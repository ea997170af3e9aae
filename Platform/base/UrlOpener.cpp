#include "UrlOpener.h"

#include <cstdio>

namespace nb {
namespace {
HeadlessUrlOpener g_headless;
} // namespace

ServiceSlot<UrlOpener>& UrlOpener::slot()
{
    static ServiceSlot<UrlOpener> slot;
    return slot;
}

UrlOpener& UrlOpener::instance()
{
    UrlOpener* o = slot().get();
    return o ? *o : g_headless;
}

bool HeadlessUrlOpener::openUrl(const QUrl& url)
{
    std::fprintf(stderr, "[open] no desktop to open %s\n", url.toString().toLocal8Bit().constData());
    return false;
}

} // namespace nb
