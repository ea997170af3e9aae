#include "SafeFormat.h"

#include "ResourceSource.h"

#include <algorithm>

namespace nb {
namespace {

// Widths and precisions beyond this are taken as this: a text cannot make us allocate much.
constexpr int kMaxFieldWidth = 512;

int readNumber(const QString& text, qsizetype& i)
{
    int value = 0;
    while (i < text.size() && text[i].isDigit()) {
        value = std::min(kMaxFieldWidth, value * 10 + (text[i].unicode() - u'0'));
        ++i;
    }
    return value;
}

// Parses the directive that starts at text[at] (a '%'); the index after it, or -1 when what
// follows is no complete directive.
qsizetype parseDirective(const QString& text, qsizetype at, FormatDirective& d)
{
    static const QString flagChars = QStringLiteral("-+ #0");
    static const QString conversions = QStringLiteral("diouxXeEfgGaAcCsSp");
    qsizetype j = at + 1;
    while (j < text.size() && flagChars.contains(text[j])) {
        switch (text[j].unicode()) {
        case u'-': d.left = true; break;
        case u'+': d.plus = true; break;
        case u' ': d.blank = true; break;
        case u'#': d.alternate = true; break;
        default: d.zero = true; break;
        }
        ++j;
    }
    d.width = readNumber(text, j);
    if (j < text.size() && text[j] == u'.') {
        ++j;
        d.precision = readNumber(text, j);
    }
    const QStringView rest = QStringView(text).mid(j);
    if (rest.startsWith(u"hh")) {
        d.bits = 8;
        j += 2;
    } else if (rest.startsWith(u"ll")) {
        d.bits = 64;
        j += 2;
    } else if (rest.startsWith(u"I64")) {
        d.bits = 64;
        j += 3;
    } else if (rest.startsWith(u"I32")) {
        j += 3;
    } else if (rest.startsWith(u'h')) {
        d.bits = 16;
        ++j;
    } else if (!rest.isEmpty() && QStringLiteral("lLqjzt").contains(rest.front())) {
        if (rest.front() == u'q' || rest.front() == u'j')
            d.bits = 64;
        ++j;
    }
    if (j >= text.size() || !conversions.contains(text[j]))
        return -1;
    d.conversion = text[j];
    d.written = text.mid(at, j + 1 - at);
    return j + 1;
}

} // namespace

QString FormatDirectives(const QString& text,
                         const std::function<std::optional<QString>(const FormatDirective&)>& produce)
{
    QString out;
    out.reserve(text.size());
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
        FormatDirective d;
        const qsizetype end = parseDirective(text, i, d);
        if (end < 0) {
            out += text[i];
            continue;
        }
        if (const std::optional<QString> piece = produce(d)) {
            out += *piece;
            i = end - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

QString FormatTextArgs(const QString& text, const QStringList& args)
{
    qsizetype next = 0;
    return FormatDirectives(text, [&](const FormatDirective&) -> std::optional<QString> {
        if (next >= args.size())
            return std::nullopt;
        return args[next++];
    });
}

QString FormatInsertArgs(const QString& text, const QStringList& args)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const qsizetype n = text[i + 1].unicode() - u'1';
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString FormatResString(unsigned id, const QStringList& args)
{
    return FormatInsertArgs(LoadResString(id), args);
}

} // namespace nb
