#include "entry/FlagsController.h"

#include "values/BaseValueFlags.h"

#include <algorithm>

namespace nb {

CFlagsController::CFlagsController(CBaseValueFlags& value) : CEntryController(value), m_flags(value)
{
}

std::vector<CFlagsController::Item> CFlagsController::Items() const
{
    const uint16_t word = m_flags.GetRaw(0);
    std::vector<Item> items;
    for (int i = 0; i < m_flags.GetFlagCount(); ++i) {
        const uint16_t bit = m_flags.GetFlagBit(i);
        items.push_back({m_flags.GetFlagText(i), bit, (word & bit) != 0});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    return items;
}

unsigned CFlagsController::Accept(uint16_t checkedBits)
{
    m_flags.SetCheckedBits(checkedBits);
    Taken();
    return 0;
}

} // namespace nb
