#include "handoff.h"

void HandOffToFirstInstance(const QString &folder, const QStringList &arguments) {
    Q_UNUSED(folder);
    Q_UNUSED(arguments);
}
