#include "ModelClasses.h"

#include "BaseEngine.h"
#include "BaseEngines.h"
#include "BaseNode.h"
#include "BaseNodeEnum.h"
#include "BasePlant.h"
#include "BaseTool.h"
#include "BaseTools.h"
#include "BaseVValues.h"
#include "BaseValueArray.h"
#include "BaseValueMultitext.h"
#include "BaseValueString.h"
#include "BaseValueText.h"
#include "EvMemStream.h"
#include "FormatedString.h"
#include "ValueList.h"

namespace nb {

void RegisterModelClasses()
{
    const CRuntimeClass* classes[] = {
        CFormatedString::StaticRuntimeClass(), CBaseNode::StaticRuntimeClass(),
        CBaseNodeEnum::StaticRuntimeClass(),   CBaseEngines::StaticRuntimeClass(),
        CBaseTools::StaticRuntimeClass(),      CValueList::StaticRuntimeClass(),
        CBaseVValues::StaticRuntimeClass(),    CBasePlant::StaticRuntimeClass(),
        CBaseEngine::StaticRuntimeClass(),     CBaseTool::StaticRuntimeClass(),
        CBaseValueArray::StaticRuntimeClass(), CBaseValueString::StaticRuntimeClass(),
        CBaseValueText::StaticRuntimeClass(),  CBaseValueMultitext::StaticRuntimeClass(),
    };
    for (const CRuntimeClass* runtimeClass : classes)
        CRuntimeClass::Register(runtimeClass);
    RegisterEvMemClasses();
}

} // namespace nb
