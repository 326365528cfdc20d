// The hand-off frame decoder over any bytes: it accepts only well-formed
// frames within the bound, an accepted frame encodes back to the same bytes,
// and feeding the bytes in pieces never changes its decision.
#include "desktop/handoffframe.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

void checkFrame(QByteArrayView buffer, const HandoffDecoded &decoded) {
    check(decoded.used >= HandoffHeaderSize && decoded.used <= buffer.size());
    check(static_cast<quint8>(buffer.at(0)) == HandoffVersion);
    const quint32 length = qFromLittleEndian<quint32>(buffer.data() + 5);
    check(length <= HandoffMaxLength);
    check(decoded.used == HandoffHeaderSize + qsizetype(length));
    const QByteArrayView frame = buffer.first(decoded.used);
    if (decoded.kind == HandoffKind::File || decoded.kind == HandoffKind::List) {
        // The path's bytes come through unchanged, whatever they are.
        check(!decoded.path.isEmpty() && !decoded.path.contains('\0'));
        check(decoded.path == frame.sliced(HandoffHeaderSize, decoded.path.size()));
        check(decoded.folder.isEmpty());
        const QByteArray again = decoded.kind == HandoffKind::File
                                     ? encodeHandoffFile(decoded.path)
                                     : encodeHandoffList(decoded.path);
        check(again == frame);
    } else if (decoded.kind == HandoffKind::ListInFolder) {
        // Both come through unchanged, each ended by its zero.
        check(!decoded.path.isEmpty() && !decoded.path.contains('\0'));
        check(!decoded.folder.isEmpty() && !decoded.folder.contains('\0'));
        check(decoded.path == frame.sliced(HandoffHeaderSize, decoded.path.size()));
        check(decoded.folder ==
              frame.sliced(HandoffHeaderSize + decoded.path.size() + 1, decoded.folder.size()));
        check(encodeHandoffListInFolder(decoded.path, decoded.folder) == frame);
    } else if (decoded.kind == HandoffKind::ListFromLaunch) {
        // The list, the launch's folder (empty when it was removed) and each
        // name with what it means there come through unchanged.
        check(!decoded.path.isEmpty() && !decoded.path.contains('\0'));
        check(!decoded.folder.contains('\0'));
        qsizetype fitted = -1;
        check(encodeHandoffListFromLaunch(decoded.path, decoded.folder, decoded.names, &fitted) ==
              frame);
        check(fitted == decoded.names.size());
    } else {
        check(decoded.kind == HandoffKind::Activate);
        check(decoded.path.isEmpty() && decoded.folder.isEmpty());
        check(encodeHandoffActivate() == frame);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const HandoffDecoded whole = decodeHandoffFrame(bytes);
    // The point at which the decoder can decide: a frame's end, or for broken
    // bytes the shortest prefix already seen as broken.
    qsizetype decidedAt = -1;
    switch (whole.status) {
    case HandoffStatus::Frame:
        checkFrame(bytes, whole);
        decidedAt = whole.used;
        break;
    case HandoffStatus::Malformed:
        check(!whole.error.isEmpty());
        for (qsizetype n = 1; n <= bytes.size() && decidedAt < 0; ++n) {
            if (decodeHandoffFrame(bytes.first(n)).status == HandoffStatus::Malformed)
                decidedAt = n;
        }
        check(decidedAt > 0);
        break;
    case HandoffStatus::NeedMore:
        // Nothing that still waits may be longer than the largest frame.
        check(bytes.size() < HandoffHeaderSize + qsizetype(HandoffMaxLength));
        break;
    }

    // Every shorter prefix waits; every longer buffer decides the same way.
    const qsizetype waiting = decidedAt < 0 ? bytes.size() : decidedAt - 1;
    for (qsizetype n = 0; n <= std::min<qsizetype>(waiting, 64); ++n)
        check(decodeHandoffFrame(bytes.first(n)).status == HandoffStatus::NeedMore);
    if (decidedAt > 0) {
        const HandoffDecoded early = decodeHandoffFrame(bytes.first(decidedAt));
        check(early.status == whole.status && early.used == whole.used &&
              early.path == whole.path && early.folder == whole.folder);
    }

    // The buffer as a stream of frames.
    QByteArrayView rest = bytes;
    while (!rest.isEmpty()) {
        const HandoffDecoded decoded = decodeHandoffFrame(rest);
        if (decoded.status != HandoffStatus::Frame)
            break;
        checkFrame(rest, decoded);
        rest = rest.sliced(decoded.used);
    }

    const HandoffStatus reply = decodeHandoffReply(bytes);
    const bool zeros = std::all_of(bytes.begin(), bytes.begin() + std::min<qsizetype>(size, 4),
                                   [](char c) { return c == 0; });
    check(reply == (!zeros     ? HandoffStatus::Malformed
                    : size < 4 ? HandoffStatus::NeedMore
                               : HandoffStatus::Frame));
    return 0;
}
