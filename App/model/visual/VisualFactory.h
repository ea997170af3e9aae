#pragma once
#include <QString>

#include <cstdint>
#include <memory>

namespace nb {

class CBaseTool;
class CBaseValue;
class CTextFileReader;
class CVisualWndBase;
struct DefinitionDefaults;
struct VisualLoadContext;

// The objects of the visualization lines of a device file (";&" and ";@"), for the device-file
// reader. Each throws CNBException with the line's error code; nothing is left behind when it
// throws, and what it answers belongs to the caller (a value or window the caller cannot place,
// for example while no page is selected, is simply dropped).

// The value of a visualization type (VisualTypeOfKeyword) for object number n of the tool, with
// the rest of the line as its definition. Every word the definition names is checked first:
// the value's own word VisValuesStartID + n must lie inside the status block (a fault value's
// below DataBufferSize, a 32-bit value's second word too; factor and exponent words below
// DataBufferSize), else -126 with the word index. The value then parses the rest of the line
// (continuation lines through reader), its name is trimmed and, for every type but ";&TEXT"
// and ";&FEHL", its id becomes n. Types without a value class (the buttons 31 and 32, 18, 19,
// anything else) throw -108 with the type number.
std::unique_ptr<CBaseValue> CreateVisualValue(int type, CBaseTool* tool, int64_t number, QString& rest,
                                              CTextFileReader* reader, DefinitionDefaults* defaults);

// The button of a ";&MORE" line (number: the page to open) or a ";&FELI" line (number not used),
// with its definition parsed from the rest of the line. -108 for any other type.
std::unique_ptr<CVisualWndBase> CreateVisualButton(int type, int64_t number, QString& rest,
                                                   const VisualLoadContext* context);

// The window item of a value written with ";@": a two-picture window for ";&BILD", a picture-list
// window for ";&BMPS", a value window for every other value.
std::unique_ptr<CVisualWndBase> WrapVisualValue(std::unique_ptr<CBaseValue> value);

// Registers the stored classes of pages, window items and visualization values with the
// archive's class registry.
void RegisterVisualClasses();

} // namespace nb
