// MD5 of two to four independent messages on one core at once: their
// compression steps run in turn, so the processor overlaps the chains that
// one message leaves it waiting on. Each context ends exactly where
// MD5Update over the same bytes leaves it, and goes on with MD5Update and
// MD5Final. Plain C++, no Qt, no allocation.
#pragma once

#include "md5.h"

#include <cstddef>

constexpr int MD5MultiMax = 4;

// Absorbs lengths[i] bytes at inputs[i] into *contexts[i], for count (1 to
// MD5MultiMax) different contexts. Lengths may differ: messages whose whole
// blocks run out drop out of the interleaving.
void MD5UpdateMulti(TMD5Context *const contexts[], const unsigned char *const inputs[],
                    const std::size_t lengths[], int count);
