/*
 * Holds the slot of the help service in force, a headless fallback used while that slot is empty,
 * and the program's help file behind a mutex.
 */
#include "HelpService.h"

#include <mutex>

namespace nb {
namespace {
HeadlessHelpService g_headless;

std::mutex& helpFileMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& helpFile()
{
    static QString file;
    return file;
}
} // namespace

ServiceSlot<HelpService>& HelpService::slot()
{
    static ServiceSlot<HelpService> slot;
    return slot;
}

HelpService& HelpService::instance()
{
    HelpService* s = slot().get();
    // An empty slot falls back to the headless service, so callers always get a reference to call.
    return s ? *s : g_headless;
}

void HelpService::setProgramHelpFile(const QString& path)
{
    std::lock_guard lock(helpFileMutex());
    helpFile() = path;
}

QString HelpService::programHelpFile()
{
    std::lock_guard lock(helpFileMutex());
    return helpFile();
}

bool HeadlessHelpService::showContext(QObject*, const QString&, unsigned, int* error)
{
    if (error)
        *error = noViewer;
    return false;
}

} // namespace nb
