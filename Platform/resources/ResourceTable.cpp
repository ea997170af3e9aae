#include "ResourceTable.h"

namespace nb {
namespace {

std::optional<unsigned> parseId(QStringView s)
{
    if (s.isEmpty() || s.size() > 5)
        return std::nullopt;
    unsigned v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + unsigned(c.unicode() - u'0');
    }
    // Resource ids are 16-bit numbers.
    if (v > 0xFFFF)
        return std::nullopt;
    return v;
}

template <typename Fn>
void forEachLine(QByteArrayView utf8, Fn fn)
{
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    int lineNo = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        fn(line, lineNo);
    }
}

void addError(QStringList* errors, const QString& origin, int lineNo, const QString& what)
{
    if (errors)
        errors->append(QStringLiteral("%1:%2: %3").arg(origin).arg(lineNo).arg(what));
}

} // namespace

QString ResourceTable::unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (n == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (n == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void ResourceTable::addStrings(QByteArrayView utf8, const QString& origin, QStringList* errors)
{
    forEachLine(utf8, [&](QStringView line, int lineNo) {
        const qsizetype tab = line.indexOf(u'\t');
        const auto id = parseId(tab < 0 ? line.trimmed() : line.left(tab).trimmed());
        if (tab < 0 || !id) {
            addError(errors, origin, lineNo, QStringLiteral("expected <id> TAB <text>"));
            return;
        }
        if (m_strings.count(*id)) {
            addError(errors, origin, lineNo, QStringLiteral("string %1 given twice").arg(*id));
            return;
        }
        m_strings.emplace(*id, unescape(line.mid(tab + 1)));
    });
}

void ResourceTable::addDialogs(QByteArrayView utf8, const QString& origin, QStringList* errors)
{
    forEachLine(utf8, [&](QStringView line, int lineNo) {
        const qsizetype tab1 = line.indexOf(u'\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(u'\t', tab1 + 1);
        if (tab2 < 0) {
            addError(errors, origin, lineNo, QStringLiteral("expected <dialog> TAB <control> TAB <text>"));
            return;
        }
        const auto dlg = parseId(line.left(tab1).trimmed());
        const auto ctl = parseId(line.mid(tab1 + 1, tab2 - tab1 - 1).trimmed());
        if (!dlg || !ctl) {
            addError(errors, origin, lineNo, QStringLiteral("bad dialog or control id"));
            return;
        }
        const std::pair key{*dlg, *ctl};
        if (m_dialogs.count(key)) {
            addError(errors, origin, lineNo, QStringLiteral("dialog %1 control %2 given twice").arg(*dlg).arg(*ctl));
            return;
        }
        m_dialogs.emplace(key, unescape(line.mid(tab2 + 1)));
    });
}

void ResourceTable::setString(unsigned id, const QString& text)
{
    m_strings[id] = text;
}

void ResourceTable::setDialogText(unsigned dialogId, unsigned controlId, const QString& text)
{
    m_dialogs[{dialogId, controlId}] = text;
}

std::optional<QString> ResourceTable::string(unsigned id) const
{
    const auto it = m_strings.find(id);
    if (it == m_strings.end())
        return std::nullopt;
    return it->second;
}

std::optional<QString> ResourceTable::dialogText(unsigned dialogId, unsigned controlId) const
{
    const auto it = m_dialogs.find({dialogId, controlId});
    if (it == m_dialogs.end())
        return std::nullopt;
    return it->second;
}

} // namespace nb
