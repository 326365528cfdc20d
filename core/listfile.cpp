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
    // Opening a FIFO would block the window until a writer comes; a device
    // may never end. Neither is a list.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return u"Cannot open file \"%1\". Not a regular file"_s.arg(shownPath(path));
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
    // Unbuffered: the text is written in one piece anyway, and a failure
    // then comes back from the write with its reason rather than from a
    // later flush that has none.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return u"Cannot create file \"%1\". %2"_s.arg(shownPath(path), file.errorString());
    // The reason is taken before commit(), which closes the file and so
    // forgets it. A short write is retried with the rest: only a write that stores
    // nothing reports the system's reason (a full disk, the size limit).
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<qsizetype>(n);
    }
    bool written = done == bytes.size();
    QString reason = file.errorString();
    if (written) {
        written = file.commit();
        reason = file.errorString();
    }
    if (!written) {
        file.cancelWriting();
        return u"Cannot write file \"%1\". %2"_s.arg(shownPath(path), reason);
    }
    return {};
}
