/*
 * Keeps one control's column widths in the user profile under the prefix given at construction
 * plus whatever SetKey appends. Restore parses the stored entry, or the default when there is
 * none, and hands it to the subclass's SetWidths. Store formats what the subclass's GetWidths
 * reports. The profile is the one passed to SetProfile, otherwise the application's.
 */
#include "lists/ColumnWidthStore.h"

#include "lists/ColumnWidths.h"
#include "lists/UserProfile.h"

#include <QStringList>

#include <utility>

namespace nb {

CColumnWidthStore::CColumnWidthStore(QString keyPrefix)
    : m_section(ColumnWidths::Section()), m_key(std::move(keyPrefix))
{
}

CColumnWidthStore::~CColumnWidthStore() = default;

CUserProfile& CColumnWidthStore::GetProfile() const
{
    return m_profile ? *m_profile : CUserProfile::Application();
}

void CColumnWidthStore::SetKey(const QString& suffix, const QString& defaultWidths)
{
    // Each call appends to the key, so two calls join both suffixes.
    m_key += suffix;
    if (!defaultWidths.isEmpty())
        m_default = defaultWidths;
}

bool CColumnWidthStore::ParseCounted(const QString& entry, std::vector<int>& widths)
{
    widths.clear();
    if (entry.isEmpty())
        return false;
    qsizetype pos = 0;
    const auto count = ColumnWidths::ReadNumber(entry, pos);
    if (!count)
        return false;
    // At most count widths are read: "3;120;80;40;55" yields 120, 80 and 40. "3;120" stops at the
    // missing ";" and still succeeds with just 120. A count of 0 succeeds with an empty list.
    while (int(widths.size()) < *count) {
        const qsizetype separator = entry.indexOf(QLatin1Char(';'), pos);
        if (separator < 0)
            break;
        pos = separator + 1;
        const auto width = ColumnWidths::ReadNumber(entry, pos);
        if (!width) {
            widths.clear();
            return false;
        }
        widths.push_back(*width);
    }
    return true;
}

QString CColumnWidthStore::FormatCounted(const std::vector<int>& widths)
{
    QStringList parts{QString::number(widths.size())};
    for (int width : widths)
        parts << QString::number(width);
    return parts.join(QLatin1Char(';'));
}

void CColumnWidthStore::Restore()
{
    std::vector<int> widths;
    if (ParseCounted(GetProfile().GetProfileString(m_section, m_key, m_default), widths))
        SetWidths(widths);
}

void CColumnWidthStore::Store()
{
    std::vector<int> widths;
    GetWidths(widths);
    if (widths.empty())
        return;
    GetProfile().WriteProfileString(m_section, m_key, FormatCounted(widths));
}

} // namespace nb
