#pragma once
#include "entry/EntryController.h"

#include <cstdint>
#include <vector>

namespace nb {

class CBaseValueFlags;

// "Flags": one check item per flag of the value, sorted by text; the checked items' bits become
// the word's bits under the value's used-bits mask.
class CFlagsController : public CEntryController {
public:
    struct Item {
        QString text;
        uint16_t bit = 0;
        bool checked = false;
    };

    explicit CFlagsController(CBaseValueFlags& value);

    // In the order of a sorted list: by text, without regard to case.
    std::vector<Item> Items() const;
    // The sum of the checked bits; always taken (0).
    unsigned Accept(uint16_t checkedBits);

private:
    CBaseValueFlags& m_flags;
};

} // namespace nb
