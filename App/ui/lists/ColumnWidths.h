#pragma once
#include <QString>
#include <QStringView>

#include <optional>

class QTreeView;

namespace nb {

class CUserProfile;

// Column widths of list controls in the user's profile, section "Settings", in the plain form:
// each width followed by ";" ("120;80;40;"). Widths read back are limited to 0..kMaxColumnWidth
// pixels, so a damaged entry cannot make a column vanish off screen.
namespace ColumnWidths {
inline constexpr int kMaxColumnWidth = 4096;
// The profile section of every column width.
QString Section();
// The leading decimal number of text from pos on (blanks and a sign allowed), limited to the
// sane widths; pos moves past it. None when no digit follows.
std::optional<int> ReadNumber(QStringView text, qsizetype& pos);
int Clamp(long long width);
} // namespace ColumnWidths

// Writes the width of every column of the list under key; answers 1.
int SaveListColumnWidths(QTreeView* list, const QString& key, CUserProfile& profile);
int SaveListColumnWidths(QTreeView* list, const QString& key);

// Fills widths[0..n-1] from the entry's numbers in order; an entry without ";" changes nothing,
// and an int whose number is missing keeps its value (the caller's default). Answers 1.
int LoadColumnWidths(const QString& key, int* widths, int n, const CUserProfile& profile);
int LoadColumnWidths(const QString& key, int* widths, int n);

} // namespace nb
