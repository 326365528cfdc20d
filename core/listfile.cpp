#include "listfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

QString shownPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QString readListFile(const QString &path, QByteArray &bytes) {
    bytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"Cannot open file \"%1\". %2"_s.arg(shownPath(path), file.errorString());
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return u"Cannot read file \"%1\". %2"_s.arg(shownPath(path), file.errorString());
    bytes = std::move(content);
    return {};
}

QString saveListFile(const QString &path, QByteArrayView bytes) {
    // Renaming over a device or a FIFO would replace it (as root even /dev
    // nodes); writing into it is not saving a list either.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        return u"Cannot create file \"%1\". It exists and is not a regular file."_s.arg(
            shownPath(path));
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"Cannot create file \"%1\". %2"_s.arg(shownPath(path), file.errorString());
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return u"Cannot write file \"%1\". %2"_s.arg(shownPath(path), reason);
    }
    return {};
}
