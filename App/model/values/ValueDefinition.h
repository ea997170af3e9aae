#pragma once
#include <QString>

#include <memory>

namespace nb {

class CBaseTool;
class CBaseValue;
class CBaseValueNumeric;
class CTextFileReader;
struct DefinitionDefaults;

// The parameter definitions of a device file: "leading fields;!<letter><id>,<rest>" or a
// caption "K" followed by a quoted text. Every field error throws CNBException with its code
// (-105 missing field, -106 unknown letter, -110 continuation at the end of the file, -111 text
// left over, -112/-113 hexadecimal fields, -125 invalid id); the caller reports it with the
// file and line.

// The result of a definition that yields no value: a text without ";!", or a value that is
// neither read nor written.
constexpr int definitionDropped = -26;
// The size of the work buffer a definition is parsed in.
constexpr int definitionBufferSize = 512;

// Builds the value of a definition for the tool: 0 with the value (owned by the caller), or
// definitionDropped without one. reader (may be nullptr) gives the continuation lines.
int CreateParamFromDefinition(CBaseTool* tool, const QString& definition, CTextFileReader* reader,
                              std::unique_ptr<CBaseValue>& value);

// The next quoted field, trimmed, into out; then a continuation (ReadContinuedField) with the
// limit textSize - 10. Answers 1.
int ReadQuotedTextContinued(QString& text, int textSize, CTextFileReader* reader, QString& out);

// The fields of the plain numeric definitions: the default, name, unit, scale and, when
// withRange, the range.
void ParseNumericDefinition(CBaseValueNumeric& value, QString& text, const DefinitionDefaults* defaults,
                            bool withRange);

} // namespace nb
