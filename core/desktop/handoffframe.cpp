/*
 * Builds and reads the byte frames that carry paths and commands between two instances. The
 * encoders check that the data fits, gather it and let frame() put the header in front; an empty
 * result means that there is nothing to send. The decoders keep no state between calls: they look
 * at the whole buffer afresh, answer NeedMore until enough bytes are there, and check the header
 * fields in the order they arrive.
 */
#include "desktop/handoffframe.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The caller must have checked that four bytes are there from at on. The bytes need not be
// aligned.
quint32 u32At(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

void appendU32(QByteArray &bytes, quint32 value) {
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// Does not check the length itself: the encoders keep data within HandoffMaxLength, which also
// makes the cast to 32 bits lossless.
QByteArray frame(HandoffKind kind, QByteArrayView data) {
    QByteArray bytes;
    bytes.reserve(HandoffHeaderSize + data.size());
    bytes.append(static_cast<char>(HandoffVersion));
    appendU32(bytes, static_cast<quint32>(kind));
    appendU32(bytes, static_cast<quint32>(data.size()));
    bytes.append(data);
    return bytes;
}

// Starts from a fresh result, so parts decoded before the error was found do not reach the caller.
HandoffDecoded malformed(QString why) {
    HandoffDecoded result;
    result.status = HandoffStatus::Malformed;
    result.error = std::move(why);
    return result;
}

// The size test is ">=" because the final zero counts in the length: a path of 65535 bytes gives
// exactly 65536, the most a frame may hold.
QByteArray pathFrame(HandoffKind kind, QByteArrayView path) {
    if (path.isEmpty() || path.contains('\0') || path.size() >= qsizetype(HandoffMaxLength))
        return {};
    QByteArray data(path.data(), path.size());
    data.append('\0');
    return frame(kind, data);
}

bool fitsInFrame(QByteArrayView bytes) {
    return !bytes.isEmpty() && !bytes.contains('\0');
}

} // namespace

QByteArray encodeHandoffFile(QByteArrayView path) {
    return pathFrame(HandoffKind::File, path);
}

QByteArray encodeHandoffList(QByteArrayView path) {
    return pathFrame(HandoffKind::List, path);
}

QByteArray encodeHandoffListInFolder(QByteArrayView path, QByteArrayView folder) {
    // The 2 stands for the zero bytes that end the path and the folder.
    if (!fitsInFrame(path) || !fitsInFrame(folder) ||
        path.size() + folder.size() + 2 > qsizetype(HandoffMaxLength))
        return {};
    QByteArray data;
    data.reserve(path.size() + folder.size() + 2);
    data.append(path.data(), path.size()).append('\0');
    data.append(folder.data(), folder.size()).append('\0');
    return frame(HandoffKind::ListInFolder, data);
}

// Unlike encodeHandoffListInFolder(), this takes an empty folder, which leaves two zero bytes in a
// row after the path.
QByteArray encodeHandoffListFromLaunch(QByteArrayView path, QByteArrayView folder,
                                       const QList<std::pair<QByteArray, QByteArray>> &names,
                                       qsizetype *fitted) {
    // Set before the first return, so the caller reads 0 also when no frame is made.
    if (fitted != nullptr)
        *fitted = 0;
    if (!fitsInFrame(path) || folder.contains('\0') ||
        path.size() + folder.size() + 2 > qsizetype(HandoffMaxLength))
        return {};
    QByteArray data;
    data.append(path.data(), path.size()).append('\0');
    data.append(folder.data(), folder.size()).append('\0');
    for (const auto &[name, meaning] : names) {
        // The decoder refuses a whole frame over one empty name or meaning, and a zero byte inside
        // would shift all later pairs. Such a pair is skipped and not counted in fitted.
        if (!fitsInFrame(name) || !fitsInFrame(meaning))
            continue;
        // Stops at the first pair that is too long, even if a shorter one after it would still
        // fit.
        if (data.size() + name.size() + meaning.size() + 2 > qsizetype(HandoffMaxLength))
            break;
        data.append(name).append('\0').append(meaning).append('\0');
        if (fitted != nullptr)
            ++*fitted;
    }
    return frame(HandoffKind::ListFromLaunch, data);
}

QByteArray encodeHandoffActivate() {
    return frame(HandoffKind::Activate, {});
}

QByteArray encodeHandoffReply() {
    QByteArray bytes;
    appendU32(bytes, 0);
    return bytes;
}

// The file frame for "/a" is the version byte 1, four bytes of kind 0, the length 3 as 03 00 00
// 00, then "/", "a" and a zero byte. With 11 of these 12 bytes the answer is NeedMore; with all of
// them it is Frame and used is 12, whatever follows in the buffer.
HandoffDecoded decodeHandoffFrame(QByteArrayView buffer) {
    HandoffDecoded result;
    if (buffer.isEmpty())
        return result;
    if (static_cast<quint8>(buffer.at(0)) != HandoffVersion)
        return malformed(u"unknown version %1"_s.arg(static_cast<quint8>(buffer.at(0))));
    // The version byte and the four bytes of the kind.
    if (buffer.size() < 5)
        return result;
    const quint32 kind = u32At(buffer, 1);
    if (kind != quint32(HandoffKind::File) && kind != quint32(HandoffKind::Activate) &&
        kind != quint32(HandoffKind::List) && kind != quint32(HandoffKind::ListInFolder) &&
        kind != quint32(HandoffKind::ListFromLaunch))
        return malformed(u"unknown kind %1"_s.arg(kind));
    if (buffer.size() < HandoffHeaderSize)
        return result;
    const quint32 length = u32At(buffer, 5);
    // Checked before waiting for the data, so that a peer cannot make the receiver gather more
    // than the limit for one frame.
    if (length > HandoffMaxLength)
        return malformed(u"length %1 over the limit"_s.arg(length));
    if (kind == quint32(HandoffKind::Activate) && length != 0)
        return malformed(u"activation with data"_s);
    const bool carriesPath = kind != quint32(HandoffKind::Activate);
    const bool carriesFolder = kind == quint32(HandoffKind::ListInFolder);
    // A path has at least one byte besides its final zero; so has a folder.
    if (carriesPath && length < (carriesFolder ? 4u : 2u))
        return malformed(u"no path"_s);
    if (buffer.size() < HandoffHeaderSize + qsizetype(length))
        return result;

    // Set only from here on: with NeedMore or Malformed, kind still holds its default, Activate,
    // so status must be read first.
    result.kind = static_cast<HandoffKind>(kind);
    if (kind == quint32(HandoffKind::ListFromLaunch)) {
        // Zero-ended parts: the path, the folder (may be empty), then pairs.
        QList<QByteArrayView> parts;
        const QByteArrayView data = buffer.sliced(HandoffHeaderSize, length);
        // The loop below relies on this zero: it makes indexOf() find an end for every part, where
        // -1 would send at back to 0.
        if (data.back() != '\0')
            return malformed(u"path without its final zero"_s);
        for (qsizetype at = 0; at < data.size();) {
            const qsizetype zero = data.indexOf('\0', at);
            parts.append(data.sliced(at, zero - at));
            at = zero + 1;
        }
        // Path and folder make two parts and each name adds two, so an odd count means half a
        // pair. The folder alone may be empty.
        if (parts.size() < 2 || parts.size() % 2 != 0 || parts.first().isEmpty())
            return malformed(u"list, folder and names not all there"_s);
        result.path = parts.at(0).toByteArray();
        result.folder = parts.at(1).toByteArray();
        for (qsizetype i = 2; i < parts.size(); i += 2) {
            if (parts.at(i).isEmpty() || parts.at(i + 1).isEmpty())
                return malformed(u"an empty name or meaning"_s);
            result.names.append({parts.at(i).toByteArray(), parts.at(i + 1).toByteArray()});
        }
        result.status = HandoffStatus::Frame;
        result.used = HandoffHeaderSize + length;
        return result;
    }
    if (carriesPath) {
        const QByteArrayView data = buffer.sliced(HandoffHeaderSize, length);
        if (data.back() != '\0')
            return malformed(u"path without its final zero"_s);
        // The bytes as they are: a file name need not be text.
        QByteArrayView bytes = data.chopped(1);
        if (carriesFolder) {
            const qsizetype zero = bytes.indexOf('\0');
            // zero is -1 without a separator and 0 with an empty path; a separator in the last
            // place means an empty folder.
            if (zero <= 0 || zero + 1 == bytes.size())
                return malformed(u"list and folder not both there"_s);
            const QByteArrayView folder = bytes.sliced(zero + 1);
            if (folder.contains('\0'))
                return malformed(u"zero inside the folder"_s);
            result.folder = folder.toByteArray();
            bytes = bytes.first(zero);
        }
        // Reached for all kinds with a path but ListFromLaunch. With a folder, bytes was cut at
        // its first zero and passes.
        if (bytes.contains('\0'))
            return malformed(u"zero inside the path"_s);
        result.path = bytes.toByteArray();
    }
    result.status = HandoffStatus::Frame;
    result.used = HandoffHeaderSize + length;
    return result;
}

// A wrong byte is reported at once, even before all four are there; bytes after the fourth are not
// looked at.
HandoffStatus decodeHandoffReply(QByteArrayView buffer) {
    for (qsizetype i = 0; i < std::min(buffer.size(), HandoffReplySize); ++i) {
        if (buffer.at(i) != '\0')
            return HandoffStatus::Malformed;
    }
    return buffer.size() < HandoffReplySize ? HandoffStatus::NeedMore : HandoffStatus::Frame;
}
