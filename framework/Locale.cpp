/*
 * Resets the C library's numeric and time categories to the "C" locale.
 */
#include "framework/Locale.h"

#include <clocale>

void RestoreCNumericAndTime()
{
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
}
