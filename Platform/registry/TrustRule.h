#pragma once
#include <QString>

#include <functional>
#include <optional>

namespace nb {

// Whether a file may decide who may do what ("AutoLogin", the user file): only when the running
// user cannot change it. The file and every folder above it (symbolic links resolved first) must
// be owned by a trusted user and writable by nobody else, the rule sshd and sudo apply to their
// own files. A folder others may write is accepted only with the sticky bit, where an entry can
// be replaced only by its owner (whose trust is checked with the entry).
//
// Trusted users: root; the running user too when that is root or when it owns the program
// itself (a build or a private copy: whoever can replace the program decides everything anyway).
//
// Code that runs as the user (drivers, languages) is not subject to this rule.
class TrustRule {
public:
    struct Status {
        unsigned owner = 0;
        unsigned mode = 0; // st_mode: type and permission bits
    };
    // Looks at a path without following a final symbolic link; nullopt with errno set on failure.
    using StatFunction = std::function<std::optional<Status>(const QString& path)>;

    // Empty when the file passes; otherwise why not, for the log ("... is owned by user 1000").
    static QString whyUntrusted(const QString& file);
    static bool isTrusted(const QString& file) { return whyUntrusted(file).isEmpty(); }

    // Replaces the running user, the program's owner and the look at paths (then taken as given,
    // not resolved) while it lives. Tests run as root, where every root-owned file passes.
    class ScopedOverride {
    public:
        ScopedOverride(unsigned runningUser, unsigned programOwner, StatFunction stat = {});
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;
    };
};

} // namespace nb
