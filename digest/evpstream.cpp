// The algorithms libcrypto hashes (the table's evpName), through EVP: it
// picks the processor's fastest code.
#include "digeststream.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace {

// Yields null both for an algorithm without an evpName and for one whose fetch failed; begin()
// turns either into an exception.
const EVP_MD *fetched(DigestAlgorithm algorithm) {
    // Fetched once: an implicit fetch on every init costs more than hashing
    // a small file.
    static const std::array<EVP_MD *, DigestAlgorithmCount> mds = [] {
        std::array<EVP_MD *, DigestAlgorithmCount> all{};
        for (const DigestAlgorithmInfo &row : DigestAlgorithms) {
            // The std::string supplies the terminating NUL that EVP_MD_fetch needs.
            if (!row.evpName.empty())
                all[static_cast<std::size_t>(row.algorithm)] =
                    EVP_MD_fetch(nullptr, std::string(row.evpName).c_str(), nullptr);
        }
        return all;
    }();
    return mds[static_cast<std::size_t>(algorithm)];
}

class EvpStream final : public DigestStream {
public:
    EvpStream() : m_context(EVP_MD_CTX_new()) {
        if (m_context == nullptr)
            throw std::bad_alloc();
    }
    ~EvpStream() override { EVP_MD_CTX_free(m_context); }
    // A copy would free m_context a second time.
    EvpStream(const EvpStream &) = delete;
    EvpStream &operator=(const EvpStream &) = delete;

    void begin(DigestKind kind) override {
        m_bytes = kind.bytes;
        const EVP_MD *md = fetched(kind.algorithm);
        // The init resets the context, so one object serves message after message, even if the
        // last was never finished.
        if (md == nullptr || EVP_DigestInit_ex2(m_context, md, nullptr) != 1)
            throw std::runtime_error("The system's libcrypto has no " + digestName(kind));
    }

    void update(const unsigned char *data, std::size_t length) override {
        // An empty piece never reaches libcrypto, so data may be null then.
        if (length > 0 && EVP_DigestUpdate(m_context, data, length) != 1)
            throw std::runtime_error("libcrypto failed to hash");
    }

    void finish(unsigned char *digest) override {
        unsigned int written = 0;
        // The length is compared after libcrypto has written, so digest needs room for the
        // algorithm's full output: a kind of 20 bytes on an algorithm that writes 32 throws only
        // here.
        if (EVP_DigestFinal_ex(m_context, digest, &written) != 1 || written != m_bytes)
            throw std::runtime_error("libcrypto failed to hash");
    }

private:
    EVP_MD_CTX *m_context;
    unsigned int m_bytes = 0;
};

} // namespace

std::unique_ptr<DigestStream> makeEvpStream() {
    return std::make_unique<EvpStream>();
}
