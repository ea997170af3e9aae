#pragma once
#include "TrustRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace nb::test {

// A real folder tree for the TrustRule in a temporary folder: the rule walks its real entries,
// links included, and sees each of them as root's (with its real type and mode) unless a test
// says otherwise. Outside the tree the rule sees the real file system. Tests run as root, where
// making a folder another user's can only be said through the rule's seam.
class TrustedTree {
public:
    TrustedTree() : m_root(QFileInfo(m_dir.path()).canonicalFilePath()) {}

    const QString& root() const { return m_root; }
    QString path(const QString& relative) const
    {
        return relative.isEmpty() ? m_root : m_root + QLatin1Char('/') + relative;
    }

    QString folder(const QString& relative, unsigned mode = 0755) const
    {
        const QString p = path(relative);
        QDir().mkpath(p);
        ::chmod(QFile::encodeName(p).constData(), mode);
        return p;
    }
    QString file(const QString& relative, const QByteArray& content = "x", unsigned mode = 0644) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(content);
        f.close();
        ::chmod(QFile::encodeName(p).constData(), mode);
        return p;
    }
    QString link(const QString& relative, const QString& target) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile::remove(p);
        QFile::link(target, p);
        return p;
    }

    // What the rule sees of an entry (given relative to the tree, or absolute).
    void see(const QString& entry, TrustRule::Status status) { m_seen[absolute(entry)] = status; }
    // The entry keeps its real type and mode and gets this owner.
    void own(const QString& entry, unsigned owner) { m_owners[absolute(entry)] = owner; }

    TrustRule::StatFunction stat() const
    {
        return [seen = m_seen, owners = m_owners, root = m_root](const QString& p, const TrustRule::Status& real) {
            if (const auto it = seen.find(p); it != seen.end())
                return *it;
            TrustRule::Status s = real;
            if (p == root || p.startsWith(root + QLatin1Char('/')))
                s.owner = 0;
            if (const auto it = owners.find(p); it != owners.end())
                s.owner = *it;
            return s;
        };
    }

private:
    QString absolute(const QString& entry) const { return entry.startsWith(QLatin1Char('/')) ? entry : path(entry); }

    QTemporaryDir m_dir;
    QString m_root;
    QHash<QString, TrustRule::Status> m_seen;
    QHash<QString, unsigned> m_owners;
};

} // namespace nb::test
