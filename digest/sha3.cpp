/*
 * Hashes a message with libcrypto's SHA3-224 to SHA3-512, using one EVP context per object. The
 * constructor starts the first message through reset(), update() feeds the bytes piece by piece,
 * and finish() writes the digest. Failures of libcrypto surface as exceptions.
 */
#include "sha3.h"

#include <openssl/evp.h>

#include <array>
#include <new>
#include <stdexcept>
#include <string>

namespace {

int indexOf(int bits) {
    switch (bits) {
    case 224:
        return 0;
    case 256:
        return 1;
    case 384:
        return 2;
    case 512:
        return 3;
    default:
        throw std::invalid_argument("SHA-3 has no digest of " + std::to_string(bits) + " bits");
    }
}

const EVP_MD *fetched(int bits) {
    // Fetched once: an implicit fetch on every init costs more than hashing
    // a small file.
    static const std::array<EVP_MD *, 4> mds = {
        EVP_MD_fetch(nullptr, "SHA3-224", nullptr), EVP_MD_fetch(nullptr, "SHA3-256", nullptr),
        EVP_MD_fetch(nullptr, "SHA3-384", nullptr), EVP_MD_fetch(nullptr, "SHA3-512", nullptr)};
    // The index follows the order of the array above: 384 bits give 2, the third fetch. A fetch
    // that failed stays null for the rest of the run, and reset() turns it into an exception.
    return mds[std::size_t(indexOf(bits))];
}

} // namespace

struct Sha3::Context {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

Sha3::Sha3(int bits) : context_(std::make_unique<Context>()), bits_(bits) {
    if (context_->context == nullptr)
        throw std::bad_alloc();
    reset(bits);
}

Sha3::~Sha3() = default;

void Sha3::reset(int bits) {
    if (bits != 0)
        bits_ = bits;
    const EVP_MD *md = fetched(bits_);
    if (md == nullptr || EVP_DigestInit_ex2(context_->context, md, nullptr) != 1)
        throw std::runtime_error("The system's libcrypto has no SHA3-" + std::to_string(bits_));
}

void Sha3::update(const void *data, std::size_t length) {
    // An empty piece never reaches libcrypto, so data may be null when length is 0.
    if (length > 0 && EVP_DigestUpdate(context_->context, data, length) != 1)
        throw std::runtime_error("libcrypto failed to hash");
}

void Sha3::finish(unsigned char *digest) {
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context_->context, digest, &written) != 1 || int(written) != bytes())
        throw std::runtime_error("libcrypto failed to hash");
}
