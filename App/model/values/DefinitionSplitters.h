#pragma once
#include <QString>

namespace nb {

class CBaseValueNumeric;
class CFormatedString;

// The splitters of definition texts. Each parses a tagged text and cuts its runs, so every part
// keeps the fonts and colours it was written with; each part is trimmed of surrounding white
// space.

// Cut at the first blank followed by the digit 0: the name before it; from the 0 on, the longest
// stretch of "0" and "." as the picture (one run); the rest, when not empty, the unit. Without
// such a blank the whole text is the name.
void SplitNamePictureUnit(const QString& text, CFormatedString& name, CFormatedString& picture,
                          CFormatedString& unit);
// For a value: a text shorter than 3 characters changes nothing; otherwise the name, the
// format and the unit are replaced.
void SplitNamePictureUnit(const QString& text, CBaseValueNumeric& value);

// Everything up to the end of the first stretch of "0" and "." (from the first "0") is the
// picture, when it ends with "0" (else the picture is empty); the rest is the unit.
void SplitPictureUnit(const QString& text, CFormatedString& picture, CFormatedString& unit);
// For a value: a text shorter than 2 characters changes nothing; otherwise format and unit
// are replaced.
void SplitPictureUnit(const QString& text, CBaseValueNumeric& value);

// Cut at the first pair of blanks; without one everything goes to first and second is empty.
// A text shorter than 3 characters changes nothing.
void SplitAtDoubleBlank(const QString& text, CFormatedString& first, CFormatedString& second);

} // namespace nb
