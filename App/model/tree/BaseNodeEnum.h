#pragma once
#include "tree/BaseEnum.h"

#include <vector>

namespace nb {

class CBaseNode;
class CChoiceList;
class CRuntimeClass;

// An array of nodes in insertion order. A list owns its elements: it deletes them when it is
// destroyed, unless it was made a list of references (SetOwnsElements(false)) or was emptied
// with RemoveAll(false) before.
class CBaseNodeEnum : public CBaseEnum {
    NB_DECLARE_SERIAL(CBaseNodeEnum)
public:
    CBaseNodeEnum();
    ~CBaseNodeEnum() override;
    CBaseNodeEnum(const CBaseNodeEnum&) = delete;
    CBaseNodeEnum& operator=(const CBaseNodeEnum&) = delete;

    // The element count, then each element as an object with its class.
    void Serialize(CArchive& ar) override;
    int GetCount() const override;
    void RemoveAll(bool deleteElements) override;
    // Appends; answers the index.
    virtual int Add(CBaseNode* node);
    // nullptr for an index outside the list.
    virtual CBaseNode* GetAt(int index) const;
    // Empties the control, adds each element's name with the element as item data and selects
    // the first entry when there is one.
    virtual void FillComboBox(CChoiceList& combo) const;
    // Appends the other list's pointers; nothing is copied.
    virtual void Append(const CBaseNodeEnum& other);

    // Removes the first element equal to the pointer without deleting it.
    void Remove(const CBaseNode* node);
    int IndexOf(const CBaseNode* node) const;

    bool OwnsElements() const { return m_ownsElements; }
    void SetOwnsElements(bool owns) { m_ownsElements = owns; }

    auto begin() const { return m_nodes.begin(); }
    auto end() const { return m_nodes.end(); }

protected:
    // The class every element loaded from an archive must have.
    virtual const CRuntimeClass* ElementClass() const;

    std::vector<CBaseNode*> m_nodes;

private:
    bool m_ownsElements = true;
};

} // namespace nb
