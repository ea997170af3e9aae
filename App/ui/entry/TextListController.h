#pragma once
#include "entry/EntryController.h"

#include <QStringList>

namespace nb {

class CBaseValueMultitext;

// "Text eingeben" with a drop-down list: the value's texts, the item's index as its data; the
// chosen index goes into the bits of the value's mask.
class CTextListController : public CEntryController {
public:
    // String 144: nothing valid was chosen.
    static constexpr unsigned IDS_CHOOSE_FROM_LIST = 144;

    explicit CTextListController(CBaseValueMultitext& value);

    // The texts 0 .. count - 1 whose index the value's mask can hold.
    QStringList Items() const;
    // The value's index, or -1 when it names no text.
    int Index() const;
    // A text's index: 0 with the index in the masked bits (the others kept). -1, an index
    // without a text or one the mask cannot hold: string 144 and the value unchanged.
    unsigned Accept(int index);

private:
    CBaseValueMultitext& m_list;
};

} // namespace nb
