#pragma once
#include "PlatformApi.h"
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace nb NB_PLATFORM_API {

// The version block a deliverable carries in its ELF section ".nb_version" (written at build
// time): the fixed file information and the version strings of one translation. Read from the
// file without loading it.
class VersionResource {
public:
    static constexpr uint32_t kFixedSignature = 0xFEEF04BD;
    static constexpr int kFixedInfoSize = 52;

    // Nothing when the file is missing, is no ELF file or carries no valid block.
    static std::optional<VersionResource> load(const QString& path);
    // Parses a block's bytes (what the section holds).
    static std::optional<VersionResource> parse(const QByteArray& block);

    // The first (and only) translation: language in the high word, code page in the low word.
    uint32_t translation() const { return m_translation; }
    // The value of that name in the given translation (0: the default one); empty when missing.
    QString value(const QString& name, uint32_t translation = 0) const;
    bool contains(const QString& name, uint32_t translation = 0) const;
    // The 52-byte fixed file information, little-endian, as VS_FIXEDFILEINFO lays it out.
    QByteArray fixedInfo() const;
    uint32_t fileVersionMS() const { return m_fixed[2]; }
    uint32_t fileVersionLS() const { return m_fixed[3]; }

private:
    std::array<uint32_t, 13> m_fixed{};
    uint32_t m_translation = 0;
    std::vector<std::pair<QString, QString>> m_values;
};

} // namespace nb
