// How a run ends: the digest's bytes in its kind, or a failure with its
// reason and message. Results travel as these values from the hashing
// thread to the file list; the texts the window shows are made from them
// only where they are shown.
#pragma once

#include "digest.h"

#include <QCoreApplication>
#include <QLatin1StringView>
#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

// Why a run ended without a digest.
enum class RunFailure : std::uint8_t {
    None,     // the run gave the file's digest
    Open,     // the file could not be opened, or is no regular file
    Read,     // a read failed part-way
    Canceled, // the user's cancel, seen after a block
    Other,    // no thread for the run, or a failure inside it
};

// The message of a cancelled run.
// The English text, marked for the catalogs; entries record it translated.
inline constexpr char UserCanceledSource[] = QT_TRANSLATE_NOOP("FileHasher", "User canceled");
inline constexpr QLatin1StringView UserCanceledText{UserCanceledSource,
                                                    sizeof UserCanceledSource - 1};

struct FileHashResult {
    // What the run computed; also set on a failure, so that a result is
    // never taken for one of another kind.
    DigestKind kind = Md5Kind;
    RunFailure failure = RunFailure::None;
    // kind.bytes of them are the digest; unused after a failure.
    std::array<unsigned char, MaxDigestBytes> digest{};
    // The failure's message, without any prefix; empty for a digest.
    QString message;

    bool failed() const { return failure != RunFailure::None; }
    std::span<const unsigned char> bytes() const {
        return {digest.data(), failed() ? std::size_t{0} : std::size_t{kind.bytes}};
    }

    static FileHashResult digestOf(DigestKind kind, const unsigned char *bytes) {
        FileHashResult result;
        result.kind = kind;
        std::memcpy(result.digest.data(), bytes, kind.bytes);
        return result;
    }
    static FileHashResult failedWith(RunFailure why, QString message) {
        FileHashResult result;
        result.failure = why;
        result.message = std::move(message);
        return result;
    }
    static FileHashResult canceled() {
        return failedWith(RunFailure::Canceled,
                          QCoreApplication::translate("FileHasher", UserCanceledSource));
    }

    // The digest as lower-case hexadecimal digits; empty after a failure.
    QString hexText() const;
    // The result as the list shows it: the digits, or "error: " and the
    // message.
    QString runResultText() const;
};
