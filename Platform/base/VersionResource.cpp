#include "VersionResource.h"

#include <QFile>

#include <elf.h>

#include <cstring>

namespace nb {
namespace {

constexpr char kMagic[12] = "NBVERSION1";
constexpr qint64 kMaxBlock = 64 * 1024;

uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

bool readAt(QFile& f, qint64 offset, void* out, qint64 size)
{
    if (offset < 0 || size < 0 || offset > f.size() || size > f.size() - offset)
        return false;
    return f.seek(offset) && f.read(static_cast<char*>(out), size) == size;
}

} // namespace

std::optional<VersionResource> VersionResource::parse(const QByteArray& block)
{
    const qsizetype head = sizeof kMagic + 14 * 4;
    if (block.size() < head || std::memcmp(block.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    VersionResource r;
    const char* p = block.constData() + sizeof kMagic;
    for (int i = 0; i < 13; ++i, p += 4)
        r.m_fixed[i] = le32(p);
    if (r.m_fixed[0] != kFixedSignature)
        return std::nullopt;
    r.m_translation = le32(p);
    qsizetype pos = head;
    auto nextString = [&](QString* out) {
        const qsizetype end = block.indexOf('\0', pos);
        if (end < 0)
            return false;
        *out = QString::fromUtf8(block.constData() + pos, end - pos);
        pos = end + 1;
        return true;
    };
    for (;;) {
        QString key, value;
        if (!nextString(&key))
            return std::nullopt;
        if (key.isEmpty())
            break;
        if (!nextString(&value))
            return std::nullopt;
        r.m_values.emplace_back(key, value);
    }
    return r;
}

std::optional<VersionResource> VersionResource::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    Elf64_Ehdr eh;
    if (!readAt(f, 0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0
        || eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB
        || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!readAt(f, qint64(eh.e_shoff), sections.data(), qint64(sizeof(Elf64_Shdr)) * eh.e_shnum))
        return std::nullopt;
    const Elf64_Shdr& strtab = sections[eh.e_shstrndx];
    if (strtab.sh_size > uint64_t(kMaxBlock) * 16)
        return std::nullopt;
    QByteArray names(qsizetype(strtab.sh_size), '\0');
    if (!readAt(f, qint64(strtab.sh_offset), names.data(), names.size()))
        return std::nullopt;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= uint64_t(names.size()) || s.sh_type == SHT_NOBITS)
            continue;
        if (std::strcmp(names.constData() + s.sh_name, ".nb_version") != 0)
            continue;
        if (s.sh_size > uint64_t(kMaxBlock))
            return std::nullopt;
        QByteArray block(qsizetype(s.sh_size), '\0');
        if (!readAt(f, qint64(s.sh_offset), block.data(), block.size()))
            return std::nullopt;
        return parse(block);
    }
    return std::nullopt;
}

QString VersionResource::value(const QString& name, uint32_t translation) const
{
    if (translation != 0 && translation != m_translation)
        return QString();
    for (const auto& [k, v] : m_values)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return QString();
}

bool VersionResource::contains(const QString& name, uint32_t translation) const
{
    if (translation != 0 && translation != m_translation)
        return false;
    for (const auto& kv : m_values)
        if (kv.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray VersionResource::fixedInfo() const
{
    QByteArray out(kFixedInfoSize, '\0');
    for (int i = 0; i < 13; ++i)
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = char((m_fixed[i] >> (8 * b)) & 0xFF);
    return out;
}

} // namespace nb
