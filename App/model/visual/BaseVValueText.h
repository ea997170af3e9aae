#pragma once
#include "values/BaseValueText.h"

namespace nb {

// ";&TEXT": a caption on a page. It has no word; its window shows its name, its value text is
// empty.
class CBaseVValueText : public CBaseValueText {
    NB_DECLARE_SERIAL(CBaseVValueText)
public:
    static constexpr int definitionCodeVText = 20;

    explicit CBaseVValueText(CBaseTool* owner);
    CBaseVValueText();
    ~CBaseVValueText() override;
};

} // namespace nb
