#pragma once
#include "tree/BaseNode.h"
#include "tree/BaseTools.h"

namespace nb {

class CBasePlant;
class CChoiceList;

// A machine of the plant, owning its tools.
class CBaseEngine : public CBaseNode {
    NB_DECLARE_SERIAL(CBaseEngine)
public:
    CBaseEngine();
    explicit CBaseEngine(CBasePlant* plant);
    ~CBaseEngine() override;

    void Serialize(CArchive& ar) override;
    // Deletes the tools and empties the name.
    virtual void Clear();
    // Appends each tool with its caption as text and the tool as item data; reset empties the
    // control first.
    virtual void FillToolCombo(CChoiceList& combo, bool reset) const;
    virtual void SetPlant(CBasePlant* plant);
    // Appends the other machine's tool pointers (nothing is copied).
    virtual void AppendTools(const CBaseEngine& other);

    CBasePlant* GetPlant() const { return m_plant; }
    CBaseTools& GetTools() { return m_tools; }
    const CBaseTools& GetTools() const { return m_tools; }
    // The key the machine was listed under in the configuration (not stored).
    QString GetSectionName() const { return m_sectionName; }
    void SetSectionName(const QString& name) { m_sectionName = name; }

private:
    QString m_sectionName;
    CBaseTools m_tools;
    CBasePlant* m_plant = nullptr;
};

} // namespace nb
