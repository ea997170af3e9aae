#include "ProcessInit.h"

#include <clocale>

namespace nb {

void initProcessLocale()
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace nb
