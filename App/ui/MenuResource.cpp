#include "MenuResource.h"

#include "Numbers.h"
#include "ResourceSource.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace nb {

namespace {

constexpr const char* kCommandIdProperty = "nbCommandId";

struct Token {
    enum Kind { End, Word, Number, String, Comma, Open, Close };
    Kind kind = End;
    QString text;
    unsigned number = 0;
    int line = 0;
};

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    std::optional<std::vector<MenuResource::Item>> run(QString* error)
    {
        std::vector<MenuResource::Item> items;
        if (!next())
            return fail(error);
        if ((m_tok.kind == Token::Word && !isKeyword(u"POPUP") && !isKeyword(u"MENUITEM")) ||
            m_tok.kind == Token::Number) {
            // "<id> MENU [options]" and a block.
            if (!next() || !(isKeyword(u"MENU") || isKeyword(u"MENUEX")))
                return fail(error, QStringLiteral("MENU expected"));
            do {
                if (!next())
                    return fail(error);
            } while (m_tok.kind == Token::Word && !isKeyword(u"BEGIN"));
            if (!block(items))
                return fail(error);
        } else if (!list(items, false)) {
            return fail(error);
        }
        if (m_tok.kind != Token::End)
            return fail(error, QStringLiteral("text after the end of the menu"));
        return items;
    }

private:
    std::nullopt_t fail(QString* error, const QString& what = QString())
    {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(m_tok.line).arg(what.isEmpty() ? m_error : what);
        return std::nullopt;
    }

    bool isKeyword(QStringView word) const
    {
        return m_tok.kind == Token::Word && m_tok.text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isOpen() const { return m_tok.kind == Token::Open || isKeyword(u"BEGIN"); }
    bool isClose() const { return m_tok.kind == Token::Close || isKeyword(u"END"); }

    bool setError(const QString& what)
    {
        if (m_error.isEmpty())
            m_error = what;
        return false;
    }

    // BEGIN items END; on return the token after END.
    bool block(std::vector<MenuResource::Item>& items)
    {
        if (!isOpen())
            return setError(QStringLiteral("BEGIN expected"));
        if (!next())
            return false;
        if (!list(items, true))
            return false;
        return next();
    }

    // Items up to END (inside a block) or to the end of the text.
    bool list(std::vector<MenuResource::Item>& items, bool inBlock)
    {
        for (;;) {
            if (inBlock && isClose())
                return true;
            if (m_tok.kind == Token::End)
                return inBlock ? setError(QStringLiteral("END expected")) : true;
            MenuResource::Item item;
            if (isKeyword(u"POPUP")) {
                item.kind = MenuResource::Item::Popup;
                if (!next() || m_tok.kind != Token::String)
                    return setError(QStringLiteral("popup text expected"));
                item.text = m_tok.text;
                if (!next() || !options(item) || !block(item.items))
                    return false;
            } else if (isKeyword(u"MENUITEM")) {
                if (!next())
                    return false;
                if (isKeyword(u"SEPARATOR")) {
                    item.kind = MenuResource::Item::Separator;
                    if (!next())
                        return false;
                } else {
                    if (m_tok.kind != Token::String)
                        return setError(QStringLiteral("item text expected"));
                    item.text = m_tok.text;
                    if (!next() || m_tok.kind != Token::Comma)
                        return setError(QStringLiteral("\",\" and the command id expected"));
                    if (!next() || m_tok.kind != Token::Number)
                        return setError(QStringLiteral("command id expected"));
                    item.id = m_tok.number;
                    if (!next() || !options(item))
                        return false;
                }
            } else {
                return setError(QStringLiteral("POPUP or MENUITEM expected"));
            }
            items.push_back(std::move(item));
        }
    }

    // ", OPTION" ...
    bool options(MenuResource::Item& item)
    {
        while (m_tok.kind == Token::Comma) {
            if (!next() || m_tok.kind != Token::Word)
                return setError(QStringLiteral("option expected"));
            if (isKeyword(u"GRAYED") || isKeyword(u"INACTIVE"))
                item.grayed = true;
            else if (isKeyword(u"CHECKED"))
                item.checked = true;
            else if (!isKeyword(u"MENUBREAK") && !isKeyword(u"MENUBARBREAK") && !isKeyword(u"HELP"))
                return setError(QStringLiteral("unknown option %1").arg(m_tok.text));
            if (!next())
                return false;
        }
        return true;
    }

    bool next()
    {
        skipSpace();
        m_tok = Token();
        m_tok.line = m_line;
        if (m_pos >= m_text.size())
            return true;
        const QChar c = m_text[m_pos];
        if (c == u',') {
            ++m_pos;
            m_tok.kind = Token::Comma;
        } else if (c == u'{') {
            ++m_pos;
            m_tok.kind = Token::Open;
        } else if (c == u'}') {
            ++m_pos;
            m_tok.kind = Token::Close;
        } else if (c == u'"') {
            return string();
        } else if (c.isDigit()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isLetterOrNumber())
                ++m_pos;
            const QStringView digits = QStringView(m_text).mid(start, m_pos - start);
            const bool hex = digits.startsWith(u"0x", Qt::CaseInsensitive);
            const std::optional<int64_t> n = Numbers::parseInt(hex ? digits.mid(2) : digits, hex ? 16 : 10);
            if (!n || *n < 0 || *n > 0xFFFFFFFFLL)
                return setError(QStringLiteral("bad number %1").arg(digits.toString()));
            m_tok.kind = Token::Number;
            m_tok.number = unsigned(*n);
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
                ++m_pos;
            m_tok.kind = Token::Word;
            m_tok.text = m_text.mid(start, m_pos - start);
        } else {
            return setError(QStringLiteral("unexpected character '%1'").arg(c));
        }
        return true;
    }

    bool string()
    {
        ++m_pos;
        QString out;
        for (;;) {
            if (m_pos >= m_text.size() || m_text[m_pos] == u'\n')
                return setError(QStringLiteral("text without its closing quote"));
            const QChar c = m_text[m_pos++];
            if (c == u'"') {
                if (m_pos < m_text.size() && m_text[m_pos] == u'"') {
                    out += u'"';
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (c == u'\\' && m_pos < m_text.size()) {
                const QChar e = m_text[m_pos++];
                if (e == u't')
                    out += u'\t';
                else if (e == u'\\')
                    out += u'\\';
                else if (e == u'"')
                    out += u'"';
                else
                    return setError(QStringLiteral("unknown escape \\%1").arg(e));
                continue;
            }
            out += c;
        }
        m_tok.kind = Token::String;
        m_tok.text = out;
        return true;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == u'\n') {
                ++m_line;
                ++m_pos;
            } else if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'/') {
                while (m_pos < m_text.size() && m_text[m_pos] != u'\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    Token m_tok;
    QString m_error;
};

} // namespace

std::optional<MenuResource> MenuResource::Parse(const QString& text, QString* error)
{
    Parser parser(text);
    auto items = parser.run(error);
    if (!items)
        return std::nullopt;
    MenuResource menu;
    menu.m_items = std::move(*items);
    return menu;
}

std::optional<MenuResource> MenuResource::Load(unsigned menuId, QString* error)
{
    const QString path = ResourceSource::module().filePath(QStringLiteral("menus"), QString::number(menuId));
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no menu %1").arg(menuId);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QString parseError;
    auto menu = Parse(QString::fromUtf8(file.readAll()), &parseError);
    if (!menu && error)
        *error = QStringLiteral("%1: %2").arg(path, parseError);
    return menu;
}

void MenuResource::Fill(QMenu* menu, const std::vector<Item>& items)
{
    for (const Item& item : items) {
        switch (item.kind) {
        case Item::Separator:
            menu->addSeparator();
            break;
        case Item::Popup: {
            QMenu* sub = menu->addMenu(item.text);
            sub->setEnabled(!item.grayed);
            Fill(sub, item.items);
            break;
        }
        case Item::Command: {
            QAction* action = menu->addAction(item.text);
            action->setProperty(kCommandIdProperty, item.id);
            action->setEnabled(!item.grayed);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            break;
        }
        }
    }
}

std::unique_ptr<QMenu> MenuResource::CreatePopupMenu(int index, QWidget* parent) const
{
    if (index < 0 || size_t(index) >= m_items.size() || m_items[size_t(index)].kind != Item::Popup)
        return nullptr;
    const Item& popup = m_items[size_t(index)];
    auto menu = std::make_unique<QMenu>(popup.text, parent);
    Fill(menu.get(), popup.items);
    return menu;
}

unsigned MenuResource::CommandId(const QAction* action)
{
    return action ? action->property(kCommandIdProperty).toUInt() : 0;
}

} // namespace nb
