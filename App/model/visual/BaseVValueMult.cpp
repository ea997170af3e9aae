/*
 * Builds the text-map value whose key and quoted-text pairs may run on over further file lines,
 * replacing the inherited definition code with its own.
 */
#include "visual/BaseVValueMult.h"

#include "StringHelpers.h"
#include "visual/VisualTypes.h"
#include "values/ValueDefinition.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueMult, CBaseVValueA1M, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueMult::CBaseVValueMult() = default;

CBaseVValueMult::CBaseVValueMult(int wordIndex, CBaseTool* owner)
    : CBaseVValueA1M(wordIndex, owner)
{
    m_definitionCode = definitionCodeMult;
}

CBaseVValueMult::~CBaseVValueMult() = default;

int CBaseVValueMult::ParseDefinition(QString& text, int textSize, CTextFileReader* reader, DefinitionDefaults*)
{
    ParseName(text);
    // Loops until only whitespace remains; each key is cut to 16 bits before its quoted text is
    // read, and that read may pull continuation lines through the reader.
    while (HasMoreFields(text)) {
        const uint16_t key = uint16_t(ExtractIntToken(text));
        QString item;
        ReadQuotedTextContinued(text, textSize, reader, item);
        SetText(key, item);
    }
    return 1;
}

} // namespace nb
