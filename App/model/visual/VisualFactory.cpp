/*
 * Turns parsed visualization lines into values and window items. CreateVisualValue checks the
 * type, validates every word index the line names, and only then builds the value through
 * makeValue and lets it parse the rest of the line; captions and fault values take shorter paths.
 * CreateVisualButton builds the two button kinds, WrapVisualValue picks the window class by
 * definition code, and RegisterVisualClasses makes the stored classes known to the archive.
 */
#include "visual/VisualFactory.h"

#include "NBException.h"
#include "StringHelpers.h"
#include "values/ValueDefinition.h"
#include "visual/BasePicture.h"
#include "visual/BaseValueTextList.h"
#include "visual/BaseVValueA1M.h"
#include "visual/BaseVValueABILD.h"
#include "visual/BaseVValueAFKLA.h"
#include "visual/BaseVValueAJANE.h"
#include "visual/BaseVValueALEIS.h"
#include "visual/BaseVValueBMPS.h"
#include "visual/BaseVValueCOSP.h"
#include "visual/BaseVValueDOPP.h"
#include "visual/BaseVValueDynINT.h"
#include "visual/BaseVValueDynUINT.h"
#include "visual/BaseVValueFehler.h"
#include "visual/BaseVValueHex.h"
#include "visual/BaseVValueINT.h"
#include "visual/BaseVValueLittleINT.h"
#include "visual/BaseVValueLittleUINT.h"
#include "visual/BaseVValueMult.h"
#include "visual/BaseVValueNewDOPP.h"
#include "visual/BaseVValueText.h"
#include "visual/BaseVValueUINT.h"
#include "visual/BaseView.h"
#include "visual/VisualEnum.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndBitmap.h"
#include "visual/VisualWndBitmapList.h"
#include "visual/VisualWndButtonErrorList.h"
#include "visual/VisualWndButtonOpenView.h"
#include "visual/VisualWndValue.h"

namespace nb {

namespace {

// The value of a type on its (checked) word index.
std::unique_ptr<CBaseValue> makeValue(int type, CBaseTool* tool, int index)
{
    // Each type maps to one value class; any other type, including VISUAL_TEXT which the caller
    // handles itself, throws noVisualClassError with the type.
    switch (type) {
    case VISUAL_HEXA:
        return std::make_unique<CBaseVValueHex>(index, tool);
    case VISUAL_BILD:
        return std::make_unique<CBaseVValueABILD>(index, tool);
    case VISUAL_DOPP:
        return std::make_unique<CBaseVValueDOPP>(index, tool);
    case VISUAL_LEIS:
        return std::make_unique<CBaseVValueALEIS>(index, tool);
    case VISUAL_JANE:
        return std::make_unique<CBaseVValueAJANE>(index, tool);
    case VISUAL_FKLA:
        return std::make_unique<CBaseVValueAFKLA>(index, tool);
    case VISUAL_UNSI:
        return std::make_unique<CBaseVValueUINT>(index, tool);
    case VISUAL_INTE:
        return std::make_unique<CBaseVValueINT>(index, tool);
    case VISUAL_COSP:
        return std::make_unique<CBaseVValueCOSP>(index, tool);
    case VISUAL_A1M:
        return std::make_unique<CBaseVValueA1M>(index, tool);
    case VISUAL_FEHL:
        return std::make_unique<CBaseVValueFehler>(index, tool);
    case VISUAL_MULT:
        return std::make_unique<CBaseVValueMult>(index, tool);
    case VISUAL_UNS_:
        return std::make_unique<CBaseVValueLittleUINT>(index, tool);
    case VISUAL_INT_:
        return std::make_unique<CBaseVValueLittleINT>(index, tool);
    case VISUAL_DYNI:
        return std::make_unique<CBaseVValueDynINT>(index, tool);
    case VISUAL_DYNU:
        return std::make_unique<CBaseVValueDynUINT>(index, tool);
    case VISUAL_DOP_:
        return std::make_unique<CBaseVValueNewDOPP>(index, tool);
    case VISUAL_BMPS:
        return std::make_unique<CBaseVValueBMPS>(index, tool);
    default:
        throw CNBException(noVisualClassError, type);
    }
}

// The factor word of a product value and the exponent word of a dynamic-exponent value, read
// from a copy of the line and checked before the value is made; the fields before them are read
// as the value reads them, so a faulty field gives the same error.
void checkNamedWords(int type, const CBaseTool* tool, const QString& rest)
{
    // Only VISUAL_LEIS, VISUAL_DYNI and VISUAL_DYNU name a second word in their definition; every
    // other type needs no extra check.
    if (type != VISUAL_LEIS && type != VISUAL_DYNI && type != VISUAL_DYNU)
        return;
    // A copy is used so the value's own parse later still sees the whole rest of the line.
    QString copy = rest;
    GetQuotedToken(copy);
    // For VISUAL_LEIS a number sits between the quoted text and the word, so it is read and
    // dropped first.
    if (type == VISUAL_LEIS)
        ExtractDoubleToken(copy);
    // The named word is checked only against DataBufferSize and the word image, not against the
    // visual-value window.
    CheckVisualWords(tool, NamedWordIndex(ExtractIntToken(copy)), 1);
}

bool hasValueClass(int type)
{
    // Any type that is not VISUAL_HEXA and lies outside both ranges is rejected before anything is
    // built.
    return type == VISUAL_HEXA || (type >= VISUAL_TEXT && type <= VISUAL_FEHL) || (type >= VISUAL_MULT && type <= VISUAL_BMPS);
}

} // namespace

std::unique_ptr<CBaseValue> CreateVisualValue(int type, CBaseTool* tool, int64_t number, QString& rest,
                                              CTextFileReader* reader, DefinitionDefaults* defaults)
{
    if (!hasValueClass(type))
        throw CNBException(noVisualClassError, type);
    // A caption has no word, so no index is checked and it keeps its default id; only its name is
    // trimmed.
    if (type == VISUAL_TEXT) {
        auto caption = std::make_unique<CBaseVValueText>(tool);
        caption->ParseDefinition(rest, definitionBufferSize, reader, defaults);
        CFormatedString name(caption->GetNameObject());
        name.Trim();
        caption->SetName(name);
        return caption;
    }
    int index = 0;
    // A fault value's word is a named index that need not lie inside the visual-value window, and
    // its name is neither trimmed nor its id set.
    if (type == VISUAL_FEHL) {
        index = NamedWordIndex(number);
        CheckVisualWords(tool, index, 1);
        auto fault = makeValue(type, tool, index);
        fault->ParseDefinition(rest, definitionBufferSize, reader, defaults);
        return fault;
    }
    // E.g. with VisValuesStartID 1000 and number 5 the index is 1005, which must also lie below
    // 1000 plus VisValuesCount.
    index = StatusBlockWordIndex(number);
    const bool twoWords = type == VISUAL_DOPP || type == VISUAL_DOP_;
    // Two-word types need both index and index + 1 inside the word image, so a two-word value on
    // the image's last word is rejected.
    CheckVisualWords(tool, index, twoWords ? 2 : 1);
    checkNamedWords(type, tool, rest);
    // Every check runs before the value exists, so a faulty line throws without leaving a
    // half-built value behind.
    std::unique_ptr<CBaseValue> value = makeValue(type, tool, index);
    value->ParseDefinition(rest, definitionBufferSize, reader, defaults);
    CFormatedString name(value->GetNameObject());
    name.Trim();
    value->SetName(name);
    // The id is the line's object number, not the word index, cut to 16 bits.
    value->SetId(uint16_t(number));
    return value;
}

std::unique_ptr<CVisualWndBase> CreateVisualButton(int type, int64_t number, QString& rest,
                                                   const VisualLoadContext* context)
{
    std::unique_ptr<CVisualWndBase> button;
    // For a ";&MORE" line the number becomes the page to open, also cut to 16 bits.
    if (type == VISUAL_MORE)
        button = std::make_unique<CVisualWndButtonOpenView>(uint16_t(number));
    else if (type == VISUAL_FELI)
        button = std::make_unique<CVisualWndButtonErrorList>();
    else
        throw CNBException(noVisualClassError, type);
    button->ParseDefinition(rest, definitionBufferSize, context, nullptr);
    return button;
}

std::unique_ptr<CVisualWndBase> WrapVisualValue(std::unique_ptr<CBaseValue> value)
{
    // A null value gets code 0 and so ends up in a plain value window.
    const int code = value ? value->GetDefinitionCode() : 0;
    if (code == VISUAL_BILD)
        return std::make_unique<CVisualWndBitmap>(std::move(value));
    if (code == VISUAL_BMPS)
        return std::make_unique<CVisualWndBitmapList>(std::move(value));
    return std::make_unique<CVisualWndValue>(std::move(value));
}

void RegisterVisualClasses()
{
    const CRuntimeClass* classes[] = {
        CBasePicture::StaticRuntimeClass(),          CBaseView::StaticRuntimeClass(),
        CVisualEnum::StaticRuntimeClass(),           CBaseValueTextList::StaticRuntimeClass(),
        CBaseVValueHex::StaticRuntimeClass(),        CBaseVValueText::StaticRuntimeClass(),
        CBaseVValueABILD::StaticRuntimeClass(),      CBaseVValueDOPP::StaticRuntimeClass(),
        CBaseVValueALEIS::StaticRuntimeClass(),      CBaseVValueAJANE::StaticRuntimeClass(),
        CBaseVValueAFKLA::StaticRuntimeClass(),      CBaseVValueUINT::StaticRuntimeClass(),
        CBaseVValueINT::StaticRuntimeClass(),        CBaseVValueCOSP::StaticRuntimeClass(),
        CBaseVValueA1M::StaticRuntimeClass(),        CBaseVValueFehler::StaticRuntimeClass(),
        CBaseVValueMult::StaticRuntimeClass(),       CBaseVValueLittleUINT::StaticRuntimeClass(),
        CBaseVValueLittleINT::StaticRuntimeClass(),  CBaseVValueDynINT::StaticRuntimeClass(),
        CBaseVValueDynUINT::StaticRuntimeClass(),    CBaseVValueNewDOPP::StaticRuntimeClass(),
        CBaseVValueBMPS::StaticRuntimeClass(),       CVisualWndValue::StaticRuntimeClass(),
        CVisualWndBitmap::StaticRuntimeClass(),      CVisualWndBitmapList::StaticRuntimeClass(),
        CVisualWndButton::StaticRuntimeClass(),      CVisualWndButtonOpenView::StaticRuntimeClass(),
        CVisualWndButtonErrorList::StaticRuntimeClass(),
    };
    // Each listed class is handed to CRuntimeClass::Register once, in table order.
    for (const CRuntimeClass* runtimeClass : classes)
        CRuntimeClass::Register(runtimeClass);
}

} // namespace nb
