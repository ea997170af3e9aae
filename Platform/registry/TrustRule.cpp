#include "TrustRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {
namespace {

struct Override {
    unsigned runningUser = 0;
    unsigned programOwner = 0;
    TrustRule::StatFunction stat;
};

std::mutex g_mutex;
std::optional<Override> g_override;

std::optional<TrustRule::Status> realStat(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return TrustRule::Status{unsigned(st.st_uid), unsigned(st.st_mode)};
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString octal(unsigned mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

} // namespace

TrustRule::ScopedOverride::ScopedOverride(unsigned runningUser, unsigned programOwner, StatFunction stat)
{
    std::lock_guard lock(g_mutex);
    g_override = Override{runningUser, programOwner, std::move(stat)};
}

TrustRule::ScopedOverride::~ScopedOverride()
{
    std::lock_guard lock(g_mutex);
    g_override.reset();
}

QString TrustRule::whyUntrusted(const QString& file)
{
    Override who;
    {
        std::lock_guard lock(g_mutex);
        if (g_override)
            who = *g_override;
    }
    const bool real = !who.stat;
    QString path;
    if (real) {
        who.runningUser = unsigned(::geteuid());
        struct stat st{};
        // The program's owner; an unknown one trusts nobody but root.
        who.programOwner = ::stat("/proc/self/exe", &st) == 0 ? unsigned(st.st_uid) : 0u;
        who.stat = realStat;
        char resolved[PATH_MAX];
        if (!::realpath(QFile::encodeName(file).constData(), resolved))
            return QStringLiteral("%1 cannot be resolved: %2").arg(file, errnoText(errno));
        path = QFile::decodeName(resolved);
    } else {
        path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    }

    const auto trustedOwner = [&](unsigned uid) {
        return uid == 0 || (uid == who.runningUser && (who.runningUser == 0 || who.runningUser == who.programOwner));
    };

    bool first = true;
    for (QString at = path;; at = QFileInfo(at).path()) {
        errno = 0;
        const std::optional<Status> st = who.stat(at);
        if (!st)
            return QStringLiteral("%1 cannot be examined: %2").arg(at, errnoText(errno ? errno : ENOENT));
        if (first && !S_ISREG(st->mode))
            return QStringLiteral("%1 is not a regular file").arg(at);
        if (!first && !S_ISDIR(st->mode))
            return QStringLiteral("%1 is not a folder").arg(at);
        if (!trustedOwner(st->owner))
            return QStringLiteral("%1 belongs to user %2, not to root").arg(at).arg(st->owner);
        const bool othersWrite = (st->mode & (S_IWGRP | S_IWOTH)) != 0;
        if (othersWrite && (first || !(st->mode & S_ISVTX)))
            return QStringLiteral("%1 can be written by other users (mode %2)").arg(at, octal(st->mode));
        if (at == QStringLiteral("/"))
            break;
        first = false;
    }
    return QString();
}

} // namespace nb
