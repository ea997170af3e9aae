#pragma once
#include "Object.h"
#include "VersionResource.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace nb {

// A file's version block, read once and asked several questions (the template variables take
// four values from it). CVersion, by contrast, reads the file anew for every question.
class CVersionInfo : public CObject {
    NB_DECLARE_DYNAMIC(CVersionInfo)
public:
    // Without a file name, or for a file without a version block, every value is empty.
    explicit CVersionInfo(const QString& fileName = QString());

    const QString& GetFileName() const { return m_fileName; }
    bool HasVersionBlock() const { return m_block.has_value(); }
    // Language in the high word, code page in the low word; 0 without a block.
    uint32_t GetDefaultTranslation() const { return m_translation; }

    // The value in that translation (0: the default one); empty without a block or value.
    QString QueryValue(const QString& valueName, uint32_t translation = 0) const;
    // The 52-byte fixed file information: 1, or 0 (out unchanged) without a block.
    int GetFixedInfo(QByteArray& out) const;
    // The file version numbers as "3,2,0,0"; empty without a block.
    QString GetFileVersionNumbers() const;

private:
    std::optional<VersionResource> m_block;
    uint32_t m_translation = 0;
    QString m_fileName;
};

} // namespace nb
