#include "TableResourceProvider.h"

namespace nb {

QString TableResourceProvider::filePath(const QString& kind, const QString& name) const
{
    const auto it = m_files.find({kind, name});
    return it == m_files.end() ? QString() : it->second;
}

void TableResourceProvider::setFilePath(const QString& kind, const QString& name, const QString& path)
{
    m_files[{kind, name}] = path;
}

} // namespace nb
