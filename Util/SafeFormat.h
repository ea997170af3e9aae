#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nb {

// Argument substitution for texts that come from string tables, files or devices. Such a text is
// never handed to printf or QString::arg: its directives are found here and replaced by texts
// the caller made, so a stray or hostile directive can only stay as written.

// One printf directive as written, e.g. "%-08.3lx".
struct FormatDirective {
    bool left = false;      // '-'
    bool plus = false;      // '+'
    bool blank = false;     // ' '
    bool alternate = false; // '#'
    bool zero = false;      // '0'
    int width = 0;
    int precision = -1;     // -1: none given
    int bits = 32;          // from the length letters: hh 8, h 16, ll and I64 64, else 32
    QChar conversion;       // one of "diouxXeEfgGaAcCsSp"
    QString written;        // the directive as it stands in the text
};

// Walks the printf directives of text: "%%" becomes one percent sign, each directive is replaced
// by what produce answers for it, and a directive it answers nullopt for, or one that is not
// complete ("%n", "%*d", a '%' at the end), stays as written. produce is called in text order.
QString FormatDirectives(const QString& text,
                         const std::function<std::optional<QString>(const FormatDirective&)>& produce);

// Each printf directive ("%s", "%d", "%ld", "%5.2f", ...) takes the next argument text as it
// stands; a directive without an argument left stays as written. The caller formats numbers.
QString FormatTextArgs(const QString& text, const QStringList& args);

// The inserts of a message text: "%1" to "%9" take the argument with that number, as often as
// they stand; a number without an argument and every other '%' stay as written ("%%" too).
QString FormatInsertArgs(const QString& text, const QStringList& args);

// The string-table text with this number, its inserts filled as FormatInsertArgs does: in one
// pass, so an argument's own "%2" stays as it stands.
QString FormatResString(unsigned id, const QStringList& args);

} // namespace nb
