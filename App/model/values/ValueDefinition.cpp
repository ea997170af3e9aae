/*
 * Builds parameter values from single definition lines. A line starting with "K" becomes a
 * caption. Otherwise CreateParamFromDefinition reads the leading fields, which give the default
 * number and the access flags, then requires the ";!" marker and reads the type letter and the id.
 * createForLetter creates the matching class, and that class parses the rest of the line.
 * ParseNumericDefinition is the shared parser for numeric classes; a bad definition throws
 * CNBException, and a line with no accessible value returns definitionDropped with the value left
 * empty.
 */
#include "values/ValueDefinition.h"

#include "tree/BaseTool.h"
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
#include "readers/ContinuedFields.h"
#include "values/DefinitionDefaults.h"
#include "visual/BaseValueTextList.h"
#include "tree/ModelSettings.h"
#include "NBException.h"
#include "StringHelpers.h"

#include <algorithm>
#include <limits>

namespace nb {

namespace {

constexpr int invalidIdError = -125;
constexpr int unknownLetterError = -106;
// Every "T" text has this fixed length, while "t" reads its own length from the line.
constexpr int stringLength = 16; // letter "T"
constexpr int headerTextWidth = 16;

// The leading fields: the default number and the access flags.
uint16_t readLeadingFields(QString& text, DefinitionDefaults& defaults)
{
    QString field;
    // "16" is tested before "1", which would match it too; neither branch sets a default number.
    if (text.startsWith(QStringLiteral("16"))) {
        text.remove(0, 2);
        ExtractToken(text, field);
        // A header text nothing uses; read so that the flags stay the third field.
        ExtractToken(text, field);
        field.remove(0, 1);
        PadOrTruncate(field, headerTextWidth);
        return uint16_t(ExtractIntToken(text));
    }
    if (text.startsWith(u'1')) {
        text.remove(0, 1);
        ExtractToken(text, field);
        ExtractToken(text, field);
        return uint16_t(ExtractIntToken(text));
    }
    ExtractToken(text, field);
    // Clamping to the float range comes before the conversion, because converting an out-of-range
    // double to float is undefined: 1e40 becomes the largest float.
    constexpr double largest = std::numeric_limits<float>::max();
    defaults.defaultNumber = float(std::clamp(ExtractDoubleToken(text), -largest, largest));
    ExtractToken(text, field);
    // The flags are cut to 16 bits.
    return uint16_t(ExtractIntToken(text));
}

// Length and conversion flag of a text value, read from a copy of the rest of the line.
void readStringLayout(QChar letter, const QString& rest, int& length, int& convert)
{
    // Reads from a copy, so the text still holds the quoted name when the value's ParseDefinition
    // runs.
    QString copy = rest;
    GetQuotedToken(copy);
    length = stringLength;
    if (letter == u't')
        length = ExtractIntToken(copy);
    QString remaining = copy;
    TrimWhitespace(remaining);
    // convert is 1 when nothing follows or the next field is 0, and 0 for any other number.
    convert = remaining.isEmpty() ? 1 : (ExtractIntToken(copy) == 0 ? 1 : 0);
}

std::unique_ptr<CBaseValue> createForLetter(QChar letter, int id, uint16_t flags, CBaseTool* tool,
                                            const QString& rest)
{
    const auto word = uint16_t(id);
    switch (letter.unicode()) {
    case u'y':
        return std::make_unique<CBaseValueUINT>(word, flags, tool);
    case u'Z':
        return std::make_unique<CBaseValueINT>(word, flags, tool);
    case u'B':
        return std::make_unique<CBaseValueBit>(word, flags, tool);
    case u'P':
        return std::make_unique<CBaseValuePercent>(word, flags, tool);
    case u'T':
    case u't': {
        int length = 0;
        int convert = 0;
        readStringLayout(letter, rest, length, convert);
        // The text must fit its 16-bit length and the device's parameters.
        if (length < 0 || length > 0xFFFF)
            throw CNBException(invalidIdError, id);
        return std::make_unique<CBaseValueString>(word, flags, uint16_t(length), convert, tool);
    }
    case u'L':
        return std::make_unique<CBaseValuePower>(word, flags, tool);
    case u'N':
        return std::make_unique<CBaseValueBase>(word, flags, tool);
    case u'F':
        return std::make_unique<CBaseValueBitField>(word, flags, tool);
    case u'C':
        return std::make_unique<CBaseValueCosPhi>(word, flags, tool);
    case u'R':
        return std::make_unique<CBaseValueRelais>(word, flags, tool);
    case u'M':
        return std::make_unique<CBaseValueMultitext>(word, flags, tool);
    case u'p':
        return std::make_unique<CBaseValuePercentVar>(word, flags, tool);
    case u'q':
        return std::make_unique<CBaseValuePercentInt>(word, flags, tool);
    case u'f':
        return std::make_unique<CBaseValueFlags>(word, flags, tool);
    case u'l':
        return std::make_unique<CBaseValueLONG>(word, flags, tool);
    case u'z':
        return std::make_unique<CBaseValueULONG>(word, flags, tool);
    case u'H':
        return std::make_unique<CBaseValueHex>(word, flags, tool);
    case u'D':
        return std::make_unique<CBaseValueBCD>(word, flags, tool);
    case u'A':
        return std::make_unique<CBaseValueLogicMgr>(word, flags, tool);
    case u'#':
        return std::make_unique<CBaseValueTextList>(word, flags, tool);
    default:
        // The exception carries the unknown letter.
        throw CNBException(unknownLetterError, QString(letter));
    }
}

} // namespace

int CreateParamFromDefinition(CBaseTool* tool, const QString& definition, CTextFileReader* reader,
                              std::unique_ptr<CBaseValue>& value)
{
    value.reset();
    // The line is capped at definitionBufferSize - 1 characters.
    QString text = definition.left(definitionBufferSize - 1);
    DefinitionDefaults defaults;

    if (text.startsWith(u'K')) {
        text.remove(0, 1);
        TrimWhitespace(text);
        auto caption = std::make_unique<CBaseValueText>(tool);
        caption->ParseDefinition(text, definitionBufferSize, reader, &defaults);
        value = std::move(caption);
        return 0;
    }

    const uint16_t flags = readLeadingFields(text, defaults);
    // The marker may appear anywhere for this test, but the two characters removed next are taken
    // as the marker.
    if (!text.contains(QStringLiteral(";!")))
        return definitionDropped;
    text.remove(0, 2);
    // An empty rest gives a null QChar, which reaches the default case and throws the
    // unknown-letter error.
    const QChar letter = text.isEmpty() ? QChar() : text[0];
    text.remove(0, 1);
    const int id = ExtractIntToken(text);
    // The id is checked against the data buffer size before any value is created.
    if (id < 0 || id >= CModelSettings::DataBufferSize())
        throw CNBException(invalidIdError, id);

    std::unique_ptr<CBaseValue> made = createForLetter(letter, id, flags, tool, text);
    made->ParseDefinition(text, definitionBufferSize, reader, &defaults);
    // A value with a nonzero definition code that is neither readable nor writable is discarded,
    // and value stays empty.
    if (made->GetDefinitionCode() != 0 && !(made->GetFlags() & (VALUE_READABLE | VALUE_WRITABLE)))
        return definitionDropped;
    // The parsed name is trimmed after the class has parsed it.
    CFormatedString name(made->GetNameObject());
    name.Trim();
    made->SetName(name);
    value = std::move(made);
    return 0;
}

int ReadQuotedTextContinued(QString& text, int textSize, CTextFileReader* reader, QString& out)
{
    ExtractQuotedToken(text, out);
    TrimWhitespace(out);
    // The continued field is read with a limit ten below textSize.
    return ReadContinuedField(text, textSize - 10, reader);
}

void ParseNumericDefinition(CBaseValueNumeric& value, QString& text, const DefinitionDefaults* defaults,
                            bool withRange)
{
    // The default is set before the name is parsed, and is 0 when no defaults record is passed.
    value.SetDefault(defaults ? double(defaults->defaultNumber) : 0.0);
    value.ParseName(text);
    value.ParseUnit(text);
    value.ParseScale(text);
    if (withRange)
        value.ParseRange(text);
}

} // namespace nb
