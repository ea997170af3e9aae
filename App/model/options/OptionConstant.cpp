/*
 * Reads the constant option word from the H' field of its "%OPT" line.
 */
#include "options/OptionConstant.h"

#include "StringHelpers.h"

namespace nb {

int COptionConstant::ParseDefinition(QString& rest, int, CTextFileReader*, int)
{
    m_constant = ParseHexToken(rest, true);
    return 1;
}

} // namespace nb
