// The locale whose conventions the program's texts follow (digit grouping,
// decimal point): English until a catalog of another language is installed,
// so that the English texts stay the same whatever the user's locale.
#pragma once

#include <QLocale>

QLocale textLocale();
void setTextLocale(const QLocale &locale);
