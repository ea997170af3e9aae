#include "entry/TextListController.h"

#include "values/BaseValueMultitext.h"

namespace nb {

CTextListController::CTextListController(CBaseValueMultitext& value) : CEntryController(value), m_list(value)
{
}

QStringList CTextListController::Items() const
{
    QStringList items;
    for (int i = 0; i < m_list.GetChoiceCount(); ++i) {
        CFormatedString text;
        m_list.FormatRaw(text, double(i));
        items.append(text.GetText());
    }
    return items;
}

int CTextListController::Index() const
{
    const int index = m_list.GetIndex();
    return index >= 0 && index < m_list.GetChoiceCount() ? index : -1;
}

unsigned CTextListController::Accept(int index)
{
    // A text the mask cannot hold is never offered; its bits would belong to another function.
    if (index < 0 || index >= m_list.GetChoiceCount() || !m_list.SetIndex(index))
        return IDS_CHOOSE_FROM_LIST;
    Taken();
    return 0;
}

} // namespace nb
