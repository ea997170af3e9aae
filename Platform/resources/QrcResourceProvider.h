#pragma once
#include "ResourceProvider.h"
#include "ResourceTable.h"

#include <QStringList>

namespace nb {

// Resource data compiled in with Qt's resource system. Each root (for example
// ":/nb/res/Main") may hold strings.txt, dialogs.txt and one folder per file kind
// ("bitmaps/182.bmp"); earlier roots win over later ones.
class QrcResourceProvider : public ResourceProvider {
public:
    explicit QrcResourceProvider(QStringList roots);

    std::optional<QString> string(unsigned id) const override;
    std::optional<QString> dialogText(unsigned dialogId, unsigned controlId) const override;
    QString filePath(const QString& kind, const QString& name) const override;

    const QStringList& roots() const { return m_roots; }
    const ResourceTable& table() const { return m_table; }
    // Faults found while reading the data (bad lines, ids given twice within one root).
    const QStringList& errors() const { return m_errors; }

private:
    QStringList m_roots;
    ResourceTable m_table;
    QStringList m_errors;
};

} // namespace nb
