// MD5 behind the engine interface: our own unit (md5.h).
#pragma once

#include "digeststream.h"
#include "md5.h"

class Md5Stream final : public DigestStream {
public:
    void begin(DigestKind kind) override;
    void update(const unsigned char *data, std::size_t length) override;
    void finish(unsigned char *digest) override;

    // Goes on with a message that MD5 lanes began.
    void takeOver(const TMD5Context &context) { m_context = context; }

private:
    TMD5Context m_context{};
};
