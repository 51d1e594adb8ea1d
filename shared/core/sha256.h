// SHA-256 (FIPS 180-2) in a streaming form; nothing allocated.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SHA256_BLOCK_SIZE = 64;
constexpr size_t SHA256_DIGEST_SIZE = 32;

struct SHA256_CONTEXT
{
    uint32_t nCountLow;               // bytes hashed so far, low word
    uint32_t nCountHigh;              // carried into when the low word wraps
    uint32_t State[8];                // H0..H7
    uint8_t Block[SHA256_BLOCK_SIZE]; // the unfinished block
};

void Sha256Init(SHA256_CONTEXT& ctx);
void Sha256Update(SHA256_CONTEXT& ctx, const void* pData, size_t nLength);
// Writes SHA256_DIGEST_SIZE bytes to pDigest.
void Sha256Final(SHA256_CONTEXT& ctx, uint8_t* pDigest);
// The compression function on one 64-byte block; used by the three above.
void Sha256Transform(SHA256_CONTEXT& ctx, const uint8_t* pBlock);
