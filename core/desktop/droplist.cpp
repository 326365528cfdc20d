#include "desktop/droplist.h"

#include "base/pathsyntax.h"

#include <cstring>

namespace {

bool endsWithIgnoringCase(const QByteArray &text, const char *suffix) {
    const qsizetype length = static_cast<qsizetype>(std::strlen(suffix));
    return text.size() >= length &&
           text.last(length).compare(QByteArrayView(suffix, length), Qt::CaseInsensitive) == 0;
}

} // namespace

bool isChecksumListName(const QByteArray &path) {
    const QByteArray name = path.mid(fileNameStart(QByteArrayView(path), hostPathSyntax()));
    for (const char *kind : {"md5", "sha1", "sha224", "sha256", "sha384", "sha512", "b2"}) {
        const QByteArray dotted = QByteArray(".") + kind;
        if (endsWithIgnoringCase(name, dotted.constData()) ||
            endsWithIgnoringCase(name, QByteArray(dotted + "sum").constData()))
            return true;
        // "MD5SUMS", "SHA256SUMS", "B2SUMS", also with ".txt" after them.
        const QByteArray sums = QByteArray(kind).toUpper() + "SUMS";
        if (name.compare(sums, Qt::CaseInsensitive) == 0 ||
            name.compare(QByteArray(sums + ".txt"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

DropWalker::DropWalker(const QList<QByteArray> &items) : m_items(items) {}

bool DropWalker::atEnd() const {
    return m_stack.empty() && m_nextItem == m_items.size();
}

void DropWalker::addFile(const QByteArray &path, bool mayBeList) {
    if (mayBeList && isChecksumListName(path)) {
        m_actions.append({DropAction::VerifyList, path});
        return;
    }
    m_actions.append({DropAction::QueueFile, path});
    ++m_fileCount;
}
