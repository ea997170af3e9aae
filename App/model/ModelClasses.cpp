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
#include "BaseValueBCD.h"
#include "BaseValueBase.h"
#include "BaseValueBit.h"
#include "BaseValueBitField.h"
#include "BaseValueCosPhi.h"
#include "BaseValueFlags.h"
#include "BaseValueHex.h"
#include "BaseValueINT.h"
#include "BaseValueLONG.h"
#include "BaseValueMultitext.h"
#include "BaseValuePercent.h"
#include "BaseValuePercentInt.h"
#include "BaseValuePercentVar.h"
#include "BaseValuePower.h"
#include "BaseValueRelais.h"
#include "BaseValueString.h"
#include "BaseValueText.h"
#include "BaseValueUINT.h"
#include "BaseValueULONG.h"
#include "CyclicBuffer.h"
#include "EvMemStream.h"
#include "FormatedString.h"
#include "LineAttributes.h"
#include "STSCyclicBuffer.h"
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
        CBaseValueUINT::StaticRuntimeClass(),  CBaseValueINT::StaticRuntimeClass(),
        CBaseValueBase::StaticRuntimeClass(),  CBaseValueBit::StaticRuntimeClass(),
        CBaseValuePercent::StaticRuntimeClass(), CBaseValuePercentVar::StaticRuntimeClass(),
        CBaseValuePercentInt::StaticRuntimeClass(), CBaseValuePower::StaticRuntimeClass(),
        CBaseValueBitField::StaticRuntimeClass(), CBaseValueFlags::StaticRuntimeClass(),
        CBaseValueCosPhi::StaticRuntimeClass(), CBaseValueRelais::StaticRuntimeClass(),
        CBaseValueLONG::StaticRuntimeClass(),  CBaseValueULONG::StaticRuntimeClass(),
        CBaseValueHex::StaticRuntimeClass(),   CBaseValueBCD::StaticRuntimeClass(),
        CCyclicBuffer::StaticRuntimeClass(),   CSTSCyclicBuffer::StaticRuntimeClass(),
        CLineAttributes::StaticRuntimeClass(),
    };
    for (const CRuntimeClass* runtimeClass : classes)
        CRuntimeClass::Register(runtimeClass);
    RegisterEvMemClasses();
}

} // namespace nb
