/*
 * Turns a drop into an ordered list of actions by a depth-first walk that keeps its own stack of
 * open folders. walk() takes the next child of the top frame, or the next dropped item once the
 * stack is empty, and the platform's enterFolder() pushes a new frame. The position lives in the
 * members, so a walk that stopped at a limit goes on with the next call.
 */
#include "desktop/droplist.h"

#include "algorithms.h"
#include "base/pathsyntax.h"
#include "base/sysfile.h"

bool isChecksumListName(const QByteArray &path) {
    const QByteArrayView name =
        QByteArrayView(path).sliced(fileNameStart(QByteArrayView(path), hostPathSyntax()));
    return isClaimedListName(std::string_view(name.data(), size_t(name.size())));
}

DropWalker::DropWalker(const QList<QByteArray> &items) : m_items(items) {}

bool DropWalker::atEnd() const {
    return m_stack.empty() && m_nextItem == m_items.size();
}

// Items dropped directly pass true; a list found inside a folder is queued like any other file.
void DropWalker::addFile(const QByteArray &path, bool mayBeList) {
    if (mayBeList && isChecksumListName(path)) {
        m_actions.append({DropAction::VerifyList, path});
        return;
    }
    m_actions.append({DropAction::QueueFile, path});
    ++m_fileCount;
}

bool DropWalker::walk(qsizetype limit) {
    // With limit 10 the walk pauses once 11 files are queued; lists to verify do not count.
    while (limit < 0 || m_fileCount <= limit) {
        if (!m_stack.empty()) {
            Frame &top = m_stack.back();
            if (top.next == top.children.size()) {
                m_stack.pop_back();
                continue;
            }
            // Copied, and next advanced, before enterFolder() can push onto m_stack: that may move
            // the frames and leave top dangling.
            const QByteArray path = top.folder + top.children[top.next++];
            if (path.endsWith(folderEnd))
                enterFolder(path);
            else
                addFile(path, false);
            continue;
        }
        if (m_nextItem == m_items.size())
            return true;
        const QByteArray item = m_items.at(m_nextItem++);
        if (item.isEmpty() || item.contains('\0'))
            continue;
        // A dropped link is taken to what it names: the user chose it.
        const FileType type = fileStatus(item).type;
        if (type == FileType::Folder)
            enterFolder(droppedFolder(item));
        else if (type == FileType::Regular)
            addFile(item, true);
    }
    return atEnd();
}
