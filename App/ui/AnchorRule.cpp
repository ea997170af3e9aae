#include "AnchorRule.h"

#include "Numbers.h"

namespace nb {

namespace {

// Sets flag and reads an optional "[factor]" after the term's letters.
void takeFactor(QStringView rest, AnchorRule& rule, uint16_t flag, float& factor)
{
    rule.flags |= flag;
    if (!rest.isEmpty() && rest[0] == u'[')
        factor = static_cast<float>(Numbers::leadingDouble(rest.mid(1)));
    else
        factor = 1.0f;
}

} // namespace

AnchorRule ParseAnchorRule(QStringView text)
{
    AnchorRule rule;
    const QStringView buffer = text.left(255);
    qsizetype start = 0;
    while (start <= buffer.size()) {
        qsizetype end = buffer.indexOf(u'+', start);
        if (end < 0)
            end = buffer.size();
        QStringView term = buffer.mid(start, end - start);
        start = end + 1;
        if (term.isEmpty())
            continue;
        if (term[0] == u'M') {
            rule.flags |= AnchorRule::Multiply;
            term = term.mid(1);
        }
        const QChar c = term.isEmpty() ? QChar() : term[0];
        if (c == u'C') {
            const QChar d = term.size() > 1 ? term[1] : QChar();
            if (d == u'X')
                takeFactor(term.mid(2), rule, AnchorRule::CX, rule.cxFactor);
            else if (d == u'Y')
                takeFactor(term.mid(2), rule, AnchorRule::CY, rule.cyFactor);
            else
                return rule;
        } else if (c == u'X') {
            takeFactor(term.mid(1), rule, AnchorRule::X, rule.xFactor);
        } else if (c == u'Y') {
            takeFactor(term.mid(1), rule, AnchorRule::Y, rule.yFactor);
        } else if (c == u'x') {
            rule.flags |= AnchorRule::CenterX;
        } else if (c == u'y') {
            rule.flags |= AnchorRule::CenterY;
        }
        if (rule.flags & AnchorRule::Multiply) {
            rule.flags = uint16_t((rule.flags & ~AnchorRule::Multiply) | ((rule.flags & 0x000F) << 8));
        }
    }
    if (rule.flags & (AnchorRule::ScaleCX | AnchorRule::ScaleX))
        rule.flags &= uint16_t(~AnchorRule::CenterX);
    if (rule.flags & (AnchorRule::ScaleCY | AnchorRule::ScaleY))
        rule.flags &= uint16_t(~AnchorRule::CenterY);
    if (rule.flags & AnchorRule::CenterX)
        rule.flags &= uint16_t(~(AnchorRule::CX | AnchorRule::X));
    if (rule.flags & AnchorRule::CenterY)
        rule.flags &= uint16_t(~(AnchorRule::CY | AnchorRule::Y));
    return rule;
}

} // namespace nb
