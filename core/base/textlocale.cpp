#include "base/textlocale.h"

#include <QMutex>

namespace {

// Set once at start-up; the lock is for the hashing threads' error texts.
QMutex mutex;
QLocale current(QLocale::English, QLocale::UnitedStates);

} // namespace

QLocale textLocale() {
    const QMutexLocker lock(&mutex);
    return current;
}

void setTextLocale(const QLocale &locale) {
    const QMutexLocker lock(&mutex);
    current = locale;
}
