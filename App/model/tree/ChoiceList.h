#pragma once
#include <QString>

#include <cstdint>

namespace nb {

class CObject;

// What the model fills: a combo box, a list box or the rows of a list control, each entry a
// text with one item datum. The user interface adapts its controls to it, so the model needs
// no widgets.
class CChoiceList {
public:
    virtual ~CChoiceList() = default;

    virtual void ResetContent() = 0;
    // Appends an entry; answers its index.
    virtual int AddString(const QString& text, intptr_t itemData) = 0;
    virtual int GetCount() const = 0;
    virtual void SetCurSel(int index) = 0;
};

inline intptr_t ItemDataOf(const CObject* object)
{
    return reinterpret_cast<intptr_t>(object);
}

} // namespace nb
