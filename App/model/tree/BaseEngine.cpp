/*
 * Implements a machine node: serialization of its name, a reference to its parent plant and its
 * own tool list, clearing, and listing its tools' captions in a choice list.
 */
#include "tree/BaseEngine.h"

#include "Archive.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ChoiceList.h"
#include "tree/LoadScope.h"
#include "tree/TreeContent.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseEngine, CBaseNode, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseEngine::CBaseEngine() = default;

CBaseEngine::CBaseEngine(CBasePlant* plant)
    : m_plant(plant)
{
}

CBaseEngine::~CBaseEngine()
{
    // Qualified call: inside the destructor only this class's Clear can run anyway, and it deletes
    // the tools this machine owns.
    CBaseEngine::Clear();
}

void CBaseEngine::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseNode::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteObject((TreeContentMask(ar) & TOOL_CONTENT_PARENT) ? m_plant : nullptr);
    else
        m_plant = ar.ReadObjectAs<CBasePlant>();
    m_tools.Serialize(ar);
}

void CBaseEngine::Clear()
{
    m_tools.RemoveAll(true);
    m_name.RemoveAll();
}

void CBaseEngine::FillToolCombo(CChoiceList& combo, bool reset) const
{
    if (reset)
        combo.ResetContent();
    for (int i = 0; i < m_tools.GetCount(); ++i) {
        CBaseTool* tool = m_tools.GetTool(i);
        combo.AddString(tool->GetCaption(), ItemDataOf(tool));
    }
}

void CBaseEngine::SetPlant(CBasePlant* plant)
{
    m_plant = plant;
}

void CBaseEngine::AppendTools(const CBaseEngine& other)
{
    m_tools.Append(other.m_tools);
}

} // namespace nb
