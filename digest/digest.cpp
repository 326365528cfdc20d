/*
 * Hashes one message at a time by passing each call on to the engine chosen for its kind. begin()
 * picks a maker, streamOf() finds or creates that maker's engine, and m_current then leads
 * update() and finish() to it. One of the two begin calls has to come first, as m_current is used
 * without a null check.
 */
#include "digest.h"

#include "digeststream.h"
#include "md5stream.h"

#include <stdexcept>

std::string digestHex(const unsigned char *digest, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(2 * length, '0');
    for (std::size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 15];
    }
    return text;
}

DigestEngine::DigestEngine() = default;

DigestEngine::DigestEngine(DigestKind kind) {
    begin(kind);
}

DigestEngine::~DigestEngine() = default;

DigestStream &DigestEngine::streamOf(DigestStreamMaker maker) {
    for (Made &made : m_made) {
        if (made.maker == maker)
            return *made.stream;
        // Rows fill from the front, so the first null maker ends the search. It is set last: if
        // maker() throws, the row stays free.
        if (made.maker == nullptr) {
            made.stream = maker();
            made.maker = maker;
            return *made.stream;
        }
    }
    throw std::logic_error("more engines than the table has");
}

void DigestEngine::begin(DigestKind kind) {
    const DigestStreamMakers &makers = streamMakersOf(kind.algorithm);
    DigestStream &stream =
        streamOf(kind.bytes == kind.info().bytes ? makers.engine : makers.otherLengthsEngine);
    // Both members change only after this returns, so a throw here leaves them as they were.
    stream.begin(kind);
    m_current = &stream;
    m_kind = kind;
}

void DigestEngine::beginFromMd5(const TMD5Context &context) {
    // The cast is unchecked and relies on makeMd5Stream yielding an Md5Stream.
    auto &stream = static_cast<Md5Stream &>(streamOf(makeMd5Stream));
    stream.takeOver(context);
    m_current = &stream;
    m_kind = Md5Kind;
}

void DigestEngine::update(const unsigned char *data, std::size_t length) {
    m_current->update(data, length);
}

void DigestEngine::finish(unsigned char *digest) {
    m_current->finish(digest);
}

std::string digestHexOf(DigestKind kind, const void *data, std::size_t length) {
    DigestEngine engine(kind);
    engine.update(static_cast<const unsigned char *>(data), length);
    unsigned char digest[MaxDigestBytes];
    engine.finish(digest);
    return digestHex(digest, kind.bytes);
}
