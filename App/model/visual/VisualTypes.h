#pragma once
#include <QString>
#include <QStringView>

#include <cstdint>

namespace nb {

class CBaseTool;

// The visualization objects of a device file by type number (the definition code of the object
// a keyword creates). 18 and 19 have no keyword.
enum VisualType : int {
    VISUAL_HEXA = 17,
    VISUAL_TEXT = 20,
    VISUAL_BILD = 21,
    VISUAL_DOPP = 22,
    VISUAL_LEIS = 23,
    VISUAL_JANE = 24,
    VISUAL_FKLA = 25,
    VISUAL_UNSI = 26,
    VISUAL_INTE = 27,
    VISUAL_COSP = 28,
    VISUAL_A1M = 29,
    VISUAL_FEHL = 30,
    VISUAL_MORE = 31, // a button that opens a page
    VISUAL_FELI = 32, // a button that opens the current alarms
    VISUAL_MULT = 33,
    VISUAL_UNS_ = 34,
    VISUAL_INT_ = 35,
    VISUAL_DYNI = 36,
    VISUAL_DYNU = 37,
    VISUAL_DOP_ = 38,
    VISUAL_BMPS = 39,
};

// Error codes of visualization definitions.
constexpr int invalidVisualIdError = -126;     // a word outside the status block or word image
constexpr int noVisualClassError = -108;       // a type number without a class
constexpr int notRecordableError = -109;       // a type the recordings cannot take
constexpr int badItemGeometryError = -120;     // an ITEM text without the numbers its window needs

// The type of a six-character keyword (";&HEXA" ... ";&BMPS"; ";&A1M " ends with a blank);
// -1 for any other text, ";&VIEW" and ";&WRIT" included.
int VisualTypeOfKeyword(QStringView keyword);
// Whether values of the type may be listed for recording (";&WRIT" section).
bool IsRecordableVisualType(int type);
// Whether the type is a window of its own (";&MORE", ";&FELI") rather than a value.
inline bool IsVisualButtonType(int type) { return type == VISUAL_MORE || type == VISUAL_FELI; }

// The word index of object number n: [Config] VisValuesStartID + n. Throws CNBException -126
// with the index unless it lies inside the status block and below DataBufferSize.
int StatusBlockWordIndex(int64_t number);
// The word index VisValuesStartID + n of a further word a definition names (a factor or exponent
// word): throws -126 with the index unless it lies below DataBufferSize.
int NamedWordIndex(int64_t number);
// Throws -126 with the index unless the words index .. index + count - 1 lie below
// DataBufferSize and inside the tool's word image.
void CheckVisualWords(const CBaseTool* tool, int64_t index, int count);

// Whether a further non-empty field follows (white space alone ends a field list).
bool HasMoreFields(const QString& text);

// Where a visualization value loaded from an archive finds its words: VisValuesStartID + id
// when count words fit there into the tool's word image, else the id itself (which the value's
// base checks).
int LoadedVisualWordIndex(const CBaseTool* tool, uint16_t id, int count);

} // namespace nb
