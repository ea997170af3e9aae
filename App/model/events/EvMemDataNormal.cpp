/*
 * Normal events add no fields: storing, parsing and copying all go to the base. Only the time text
 * differs, showing the event time where the base shows none.
 */
#include "events/EvMemDataNormal.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CEvMemDataNormal, CEvMemDataBase, CEvMemDataBase::currentSchema | VERSIONABLE_SCHEMA)

CEvMemDataNormal::CEvMemDataNormal()
    : CEvMemDataBase(typeNormal)
{
}

CEvMemDataNormal::CEvMemDataNormal(int type)
    : CEvMemDataBase(type)
{
}

CEvMemDataNormal::~CEvMemDataNormal() = default;

void CEvMemDataNormal::Serialize(CArchive& ar)
{
    CEvMemDataBase::Serialize(ar);
}

int CEvMemDataNormal::ParseTemplate(QString& text, int textSize, CTextFileReader* reader)
{
    return CEvMemDataBase::ParseTemplate(text, textSize, reader);
}

int CEvMemDataNormal::CopyFromTemplate(const CEvMemDataBase& templ)
{
    // The class test lets through only templates derived from the normal class, so a plain error
    // template is refused even though the base copy would accept it.
    if (!templ.IsKindOf(CEvMemDataNormal::StaticRuntimeClass()))
        return 0;
    return CEvMemDataBase::CopyFromTemplate(templ);
}

QString CEvMemDataNormal::GetTimeText() const
{
    return FormatEventTime();
}

} // namespace nb
