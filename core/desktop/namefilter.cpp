#include "desktop/namefilter.h"

QStringList nameFilterGlobs(const QString &patterns) {
    QStringList globs;
    const auto parts = QStringView(patterns).split(u';');
    for (QStringView part : parts) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        globs.append(part == u"*.*" ? QStringLiteral("*") : part.toString());
    }
    return globs;
}
