#include "desktop/droplist.h"

#include "algorithms.h"
#include "base/pathsyntax.h"

bool isChecksumListName(const QByteArray &path) {
    const QByteArrayView name =
        QByteArrayView(path).sliced(fileNameStart(QByteArrayView(path), hostPathSyntax()));
    return isClaimedListName(std::string_view(name.data(), size_t(name.size())));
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
