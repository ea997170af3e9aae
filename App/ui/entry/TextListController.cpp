#include "entry/TextListController.h"

#include "values/BaseValueMultitext.h"

namespace nb {

CTextListController::CTextListController(CBaseValueMultitext& value) : CEntryController(value), m_list(value)
{
}

QStringList CTextListController::Items() const
{
    QStringList items;
    for (int i = 0; i < m_list.GetTextCount(); ++i) {
        CFormatedString text;
        m_list.FormatRaw(text, double(i));
        items.append(text.GetText());
    }
    return items;
}

int CTextListController::Index() const
{
    const int index = m_list.GetIndex();
    return index >= 0 && index < m_list.GetTextCount() ? index : -1;
}

unsigned CTextListController::Accept(int index)
{
    if (index < 0 || index >= m_list.GetTextCount())
        return IDS_CHOOSE_FROM_LIST;
    m_list.SetIndex(index);
    Taken();
    return 0;
}

} // namespace nb
