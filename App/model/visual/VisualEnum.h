#pragma once
#include "tree/BaseEnum.h"

#include <vector>

namespace nb {

// The window items of a page (owning) or of a view (not owning), in list order.
class CVisualEnum : public CBaseEnum {
    NB_DECLARE_SERIAL(CVisualEnum)
public:
    CVisualEnum();
    ~CVisualEnum() override;
    CVisualEnum(const CVisualEnum&) = delete;
    CVisualEnum& operator=(const CVisualEnum&) = delete;

    // The element count, then each window as an object with its class.
    void Serialize(CArchive& ar) override;
    int GetCount() const override;
    void RemoveAll(bool deleteElements) override;
    // Appends; answers the index.
    int Add(CObject* window);
    // nullptr for an index outside the list.
    CObject* GetAt(int index) const;
    // Appends the other list's pointers; nothing is copied.
    void Append(const CVisualEnum& other);

    bool OwnsElements() const { return m_ownsElements; }
    void SetOwnsElements(bool owns) { m_ownsElements = owns; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<CObject*> m_items;
    bool m_ownsElements = true;
};

} // namespace nb
