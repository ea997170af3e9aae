/*
 * Makes every stored class of the model known to the archive's class registry in one call. Each
 * StaticRuntimeClass() call yields the class's runtime descriptor and is also the reference that
 * keeps the class's object in the link. The loop hands the descriptors to CRuntimeClass::Register
 * one by one. The event-memory and visual classes are then registered through their own functions.
 */
#include "tree/ModelClasses.h"

#include "tree/BaseEngine.h"
#include "tree/BaseEngines.h"
#include "tree/BaseNode.h"
#include "tree/BaseNodeEnum.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/BaseTools.h"
#include "values/BaseVValues.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueBCD.h"
#include "values/BaseValueBase.h"
#include "values/BaseValueBit.h"
#include "values/BaseValueBitField.h"
#include "values/BaseValueCosPhi.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueHex.h"
#include "values/BaseValueINT.h"
#include "values/BaseValueLONG.h"
#include "values/BaseValueLogicMgr.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValuePercent.h"
#include "values/BaseValuePercentInt.h"
#include "values/BaseValuePercentVar.h"
#include "values/BaseValuePower.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueString.h"
#include "values/BaseValueText.h"
#include "values/BaseValueUINT.h"
#include "values/BaseValueULONG.h"
#include "recording/CyclicBuffer.h"
#include "events/EvMemStream.h"
#include "FormatedString.h"
#include "recording/LineAttributes.h"
#include "recording/STSCyclicBuffer.h"
#include "values/ValueList.h"
#include "visual/VisualFactory.h"

namespace nb {

void RegisterModelClasses()
{
    // A stored class left out of this list is not registered by this function. CBaseValue has pure
    // virtual members, so it cannot be created from an archive and is not listed.
    const CRuntimeClass* classes[] = {
        CFormatedString::StaticRuntimeClass(), CBaseNode::StaticRuntimeClass(),
        CBaseNodeEnum::StaticRuntimeClass(),   CBaseEngines::StaticRuntimeClass(),
        CBaseTools::StaticRuntimeClass(),      CValueList::StaticRuntimeClass(),
        CBaseVValues::StaticRuntimeClass(),    CBasePlant::StaticRuntimeClass(),
        CBaseEngine::StaticRuntimeClass(),     CBaseTool::StaticRuntimeClass(),
        CBaseValueArray::StaticRuntimeClass(), CBaseValueString::StaticRuntimeClass(),
        CBaseValueText::StaticRuntimeClass(),  CBaseValueMultitext::StaticRuntimeClass(),
        CBaseValueUINT::StaticRuntimeClass(),  CBaseValueINT::StaticRuntimeClass(),
        CBaseValueBase::StaticRuntimeClass(),  CBaseValueBit::StaticRuntimeClass(),
        CBaseValuePercent::StaticRuntimeClass(), CBaseValuePercentVar::StaticRuntimeClass(),
        CBaseValuePercentInt::StaticRuntimeClass(), CBaseValuePower::StaticRuntimeClass(),
        CBaseValueBitField::StaticRuntimeClass(), CBaseValueFlags::StaticRuntimeClass(),
        CBaseValueCosPhi::StaticRuntimeClass(), CBaseValueRelais::StaticRuntimeClass(),
        CBaseValueLONG::StaticRuntimeClass(),  CBaseValueULONG::StaticRuntimeClass(),
        CBaseValueHex::StaticRuntimeClass(),   CBaseValueBCD::StaticRuntimeClass(),
        CCyclicBuffer::StaticRuntimeClass(),   CSTSCyclicBuffer::StaticRuntimeClass(),
        CLineAttributes::StaticRuntimeClass(), CBaseValueLogicMgr::StaticRuntimeClass(),
    };
    for (const CRuntimeClass* runtimeClass : classes)
        CRuntimeClass::Register(runtimeClass);
    // The event-memory and visual classes are registered by their own functions, so a class of
    // those groups is added there and not in this list.
    RegisterEvMemClasses();
    RegisterVisualClasses();
}

} // namespace nb
