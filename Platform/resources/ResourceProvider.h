#pragma once
#include <QString>

#include <optional>

namespace nb {

// One set of resource data: a deliverable's own, or the language library's copy of it.
class ResourceProvider {
public:
    virtual ~ResourceProvider() = default;
    // The string with this number; nullopt when the table has none.
    virtual std::optional<QString> string(unsigned id) const = 0;
    // The text of a control of a dialog template (control 0 is the dialog's caption).
    virtual std::optional<QString> dialogText(unsigned dialogId, unsigned controlId) const = 0;
    // The Qt resource path of a file resource (bitmap, icon, menu) of the given kind and name;
    // empty when there is none.
    virtual QString filePath(const QString& kind, const QString& name) const = 0;
};

} // namespace nb
