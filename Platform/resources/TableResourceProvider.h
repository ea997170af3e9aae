#pragma once
#include "ResourceProvider.h"
#include "ResourceTable.h"

#include <map>
#include <utility>

namespace nb {

// In-memory data: tests, and texts put together at run time.
class TableResourceProvider : public ResourceProvider {
public:
    std::optional<QString> string(unsigned id) const override { return m_table.string(id); }
    std::optional<QString> dialogText(unsigned dialogId, unsigned controlId) const override
    {
        return m_table.dialogText(dialogId, controlId);
    }
    QString filePath(const QString& kind, const QString& name) const override;

    ResourceTable& table() { return m_table; }
    void setFilePath(const QString& kind, const QString& name, const QString& path);

private:
    ResourceTable m_table;
    std::map<std::pair<QString, QString>, QString> m_files;
};

} // namespace nb
