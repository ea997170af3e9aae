/*
 * Maps visualization keywords to type numbers and turns object numbers into word indices, checking
 * them against the data buffer, the visual-value window and the tool's word image; a failed check
 * throws invalidVisualIdError with the offending index. It also answers which types can be
 * recorded, whether a definition has fields left and where a loaded value's word lies.
 */
#include "visual/VisualTypes.h"

#include "tree/BaseTool.h"
#include "tree/ModelSettings.h"
#include "NBException.h"
#include "StringHelpers.h"

#include <array>
#include <utility>

namespace nb {

namespace {

constexpr std::array<std::pair<const char16_t*, int>, 21> keywords{{
    {u";&HEXA", VISUAL_HEXA}, {u";&TEXT", VISUAL_TEXT}, {u";&BILD", VISUAL_BILD},
    {u";&DOPP", VISUAL_DOPP}, {u";&LEIS", VISUAL_LEIS}, {u";&JANE", VISUAL_JANE},
    {u";&FKLA", VISUAL_FKLA}, {u";&UNSI", VISUAL_UNSI}, {u";&INTE", VISUAL_INTE},
    {u";&COSP", VISUAL_COSP}, {u";&A1M ", VISUAL_A1M},  {u";&FEHL", VISUAL_FEHL},
    {u";&MORE", VISUAL_MORE}, {u";&FELI", VISUAL_FELI}, {u";&MULT", VISUAL_MULT},
    {u";&UNS_", VISUAL_UNS_}, {u";&INT_", VISUAL_INT_}, {u";&DYNI", VISUAL_DYNI},
    {u";&DYNU", VISUAL_DYNU}, {u";&DOP_", VISUAL_DOP_}, {u";&BMPS", VISUAL_BMPS},
}};

[[noreturn]] void throwInvalid(int64_t index)
{
    throw CNBException(invalidVisualIdError, QString::number(index));
}

} // namespace

int VisualTypeOfKeyword(QStringView keyword)
{
    // A linear, exact and case-sensitive match over the whole keyword; ";&A1M " keeps its trailing
    // space to match, and an unknown keyword gives -1.
    for (const auto& [text, type] : keywords)
        if (keyword == QStringView(text))
            return type;
    return -1;
}

bool IsRecordableVisualType(int type)
{
    switch (type) {
    case VISUAL_DOPP:
    case VISUAL_LEIS:
    case VISUAL_UNSI:
    case VISUAL_INTE:
    case VISUAL_COSP:
    case VISUAL_UNS_:
    case VISUAL_INT_:
    case VISUAL_DOP_:
        return true;
    default:
        return false;
    }
}

// The index must lie below both DataBufferSize and the end of the visual-value window; e.g. start
// 1000 and count 200 accept numbers 0 to 199 when the buffer reaches 1200.
int StatusBlockWordIndex(int64_t number)
{
    const int64_t start = CModelSettings::VisValuesStartID();
    const int64_t index = start + number;
    // Negative numbers would reach parameters below the block.
    if (number < 0 || index >= CModelSettings::DataBufferSize() || index >= start + CModelSettings::VisValuesCount())
        throwInvalid(index);
    return int(index);
}

int NamedWordIndex(int64_t number)
{
    const int64_t index = int64_t(CModelSettings::VisValuesStartID()) + number;
    if (number < 0 || index >= CModelSettings::DataBufferSize())
        throwInvalid(index);
    return int(index);
}

void CheckVisualWords(const CBaseTool* tool, int64_t index, int count)
{
    const int64_t end = index + count;
    // Words index up to index + count - 1 must fit in the data buffer and in the tool's word
    // image; a null tool always fails.
    if (index < 0 || end > CModelSettings::DataBufferSize() || !tool || end > tool->GetWordImageSize())
        throwInvalid(index);
}

bool HasMoreFields(const QString& text)
{
    return HasToken(QStringView(text).trimmed());
}

int LoadedVisualWordIndex(const CBaseTool* tool, uint16_t id, int count)
{
    const int index = int(CModelSettings::VisValuesStartID()) + id;
    if (tool && index + count <= tool->GetWordImageSize())
        return index;
    // When the word does not fit, the raw id is answered unchanged, as if it were already a word
    // index.
    return id;
}

} // namespace nb
