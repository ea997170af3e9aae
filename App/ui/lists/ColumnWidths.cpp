/*
 * Reads and writes the plain, ";"-terminated column width entries. It also provides the number
 * reader and clamp that CColumnWidthStore uses for the counted form.
 */
#include "lists/ColumnWidths.h"

#include "lists/UserProfile.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace nb {

QString ColumnWidths::Section()
{
    return QStringLiteral("Settings");
}

int ColumnWidths::Clamp(long long width)
{
    // Negative widths become 0 and anything above kMaxColumnWidth becomes it: -12 gives 0 and 5000
    // gives 4096.
    return int(std::clamp<long long>(width, 0, kMaxColumnWidth));
}

std::optional<int> ColumnWidths::ReadNumber(QStringView text, qsizetype& pos)
{
    qsizetype i = pos;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const qsizetype digits = i;
    long long value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The running value stops growing at 2^40, so a long run of digits cannot overflow before
        // Clamp.
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 1ll << 40);
        ++i;
    }
    // pos is left unchanged when no digit was read, so the caller knows nothing was consumed.
    if (i == digits)
        return std::nullopt;
    pos = i;
    return Clamp(negative ? -value : value);
}

int SaveListColumnWidths(QTreeView* list, const QString& key, CUserProfile& profile)
{
    QString text;
    if (list && list->header()) {
        const QHeaderView* header = list->header();
        for (int column = 0; column < header->count(); ++column)
            text += QString::number(list->columnWidth(column)) + QLatin1Char(';');
    }
    // With a null list, or one without a header, an empty entry is written.
    profile.WriteProfileString(ColumnWidths::Section(), key, text);
    return 1;
}

int SaveListColumnWidths(QTreeView* list, const QString& key)
{
    return SaveListColumnWidths(list, key, CUserProfile::Application());
}

int LoadColumnWidths(const QString& key, int* widths, int n, const CUserProfile& profile)
{
    const QString entry = profile.GetProfileString(ColumnWidths::Section(), key, QString());
    if (!widths || n <= 0 || !entry.contains(QLatin1Char(';')))
        return 1;
    // Empty fields are dropped before indexing, so in "120;;80;" the 80 lands in widths[1]. A
    // field such as "90px" still reads as 90, because only its leading number counts.
    const QStringList parts = entry.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < n && i < parts.size(); ++i) {
        qsizetype pos = 0;
        if (const auto width = ColumnWidths::ReadNumber(parts[i], pos))
            widths[i] = *width;
    }
    return 1;
}

int LoadColumnWidths(const QString& key, int* widths, int n)
{
    return LoadColumnWidths(key, widths, n, CUserProfile::Application());
}

} // namespace nb
