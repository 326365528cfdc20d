// Frames of the channel on which a later launch hands its files to the
// running instance. A frame is a version byte, the kind (u32 little-endian),
// the data length (u32 little-endian) and the data. A file frame and a list
// frame carry the path's bytes as the system gives them and one zero byte,
// counted in the length; an activation frame carries nothing. A list frame
// from a folder carries the list's path, a zero byte, the sender's current
// folder and a zero byte: names in the list that are relative mean files in
// that folder first. A list frame from a launch carries the list's path, a
// zero byte, the launch's current folder (none when it was removed) and a
// zero byte, then for each name of the list that only the launch could
// resolve the name, a zero byte, what it means and a zero byte: a real path
// (it starts with "/") or why the line cannot be checked. A window that
// does not know a kind drops the frame unread, so the version stays 1. The
// receiver answers each frame with u32 0 as soon as it has taken it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <utility>

enum class HandoffKind : quint32 {
    File = 0,     // list the path and hash it
    Activate = 1, // only bring the window to the front
    List = 2,     // verify the checksum list at the path
    // verify the checksum list at the path, reading its relative names as
    // the sender's current folder would
    ListInFolder = 3,
    // verify the checksum list at the path as the launch that sends it
    // would: relative names in its folder only, its own names resolved by it
    ListFromLaunch = 4,
};

inline constexpr quint8 HandoffVersion = 1;
inline constexpr qsizetype HandoffHeaderSize = 9;
// A path longer than this is no path; a frame that claims more is dropped
// before its data is read.
inline constexpr quint32 HandoffMaxLength = 64 * 1024;
inline constexpr qsizetype HandoffReplySize = 4;

// The file frame for path; empty when the path cannot travel unchanged
// (empty, holding a zero byte, or too long).
QByteArray encodeHandoffFile(QByteArrayView path);
// The same for a checksum list to verify.
QByteArray encodeHandoffList(QByteArrayView path);
// The same with the sender's current folder; empty also when the folder is
// empty, holds a zero byte, or the two do not fit in one frame.
QByteArray encodeHandoffListInFolder(QByteArrayView path, QByteArrayView folder);
// The list frame from a launch; names that do not fit in the frame are left
// out, from the last on, and fitted tells how many went in. Empty when the
// path cannot travel.
QByteArray encodeHandoffListFromLaunch(QByteArrayView path, QByteArrayView folder,
                                       const QList<std::pair<QByteArray, QByteArray>> &names,
                                       qsizetype *fitted = nullptr);
QByteArray encodeHandoffActivate();
QByteArray encodeHandoffReply();

enum class HandoffStatus {
    NeedMore,  // no decision yet: wait for more bytes
    Frame,     // a whole, well-formed frame starts the buffer
    Malformed, // the buffer cannot start a well-formed frame: drop the peer
};

struct HandoffDecoded {
    HandoffStatus status = HandoffStatus::NeedMore;
    HandoffKind kind = HandoffKind::Activate;
    QByteArray path;   // of a file or list frame, without its final zero
    QByteArray folder; // of a list frame from a folder, without its final zero
    // Of a list frame from a launch: each name and what it means there.
    QList<std::pair<QByteArray, QByteArray>> names;
    qsizetype used = 0; // bytes of the frame, once one is complete
    QString error;      // why the bytes are malformed
};

// Looks at the start of a buffer that grows as bytes arrive. A broken header
// is reported as soon as its bytes are there, without waiting for the data.
// Once a frame is complete, the caller removes `used` bytes and decodes again.
HandoffDecoded decodeHandoffFrame(QByteArrayView buffer);

// The same for the reply that the sender waits for.
HandoffStatus decodeHandoffReply(QByteArrayView buffer);
