#include "SafeFormat.h"

namespace nb {

QString FormatTextArgs(const QString& text, const QStringList& args)
{
    static const QString conversions = QStringLiteral("diouxXeEfgGcsSpaA");
    static const QString flags = QStringLiteral("-+ #0");
    static const QString lengths = QStringLiteral("hlLqjzt");
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size() && flags.contains(text[j]))
            ++j;
        while (j < text.size() && (text[j].isDigit() || text[j] == u'.'))
            ++j;
        while (j < text.size() && lengths.contains(text[j]))
            ++j;
        if (j < text.size() && conversions.contains(text[j]) && next < args.size()) {
            out += args[next++];
            i = j;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace nb
