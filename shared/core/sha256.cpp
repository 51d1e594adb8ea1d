/*
 * Computes SHA-256 incrementally over any number of input pieces. Sha256Init loads the initial
 * hash words and zeroes the byte count. Sha256Update buffers bytes in ctx.Block and hands every
 * full 64-byte block to Sha256Transform. Sha256Final feeds the padding and the bit length back
 * through Sha256Update, then writes the eight state words out big-endian. The context is the only
 * state, so calls must run Init, then any number of Updates, then Final once. Sha256Transform
 * writes out all 64 rounds, renaming the working variables between calls and keeping the message
 * schedule in a 16-word ring.
 */
#include "shared/core/sha256.h"

#include <cstring>

namespace
{

// The standard's per-round constants, indexed by round number 0..63 inside ROUND_STEP.
const uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The standard's starting hash words, copied into ctx.State by Sha256Init.
const uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Rotate right; every caller passes a shift from 2 to 25, so neither shift reaches 32.
inline uint32_t Rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

// Reads four bytes as one word, most significant byte first, whatever the host's byte order.
inline uint32_t LoadBe32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Inverse of LoadBe32; Sha256Final uses it for the bit length and for each digest word.
inline void StoreBe32(uint8_t* p, uint32_t x)
{
    p[0] = static_cast<uint8_t>(x >> 24);
    p[1] = static_cast<uint8_t>(x >> 16);
    p[2] = static_cast<uint8_t>(x >> 8);
    p[3] = static_cast<uint8_t>(x);
}

// Choose: each bit of x selects the bit of y (when 1) or of z (when 0).
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) ^ (~x & z);
}

// Majority: each result bit is the value held by at least two of the three inputs.
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) ^ (x & z) ^ (y & z);
}

// Applied to the working variable a in each round.
inline uint32_t BigSigma0(uint32_t x)
{
    return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22);
}

// Applied to the working variable e in each round.
inline uint32_t BigSigma1(uint32_t x)
{
    return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25);
}

// Schedule function for the word 15 places back; its last term is a shift, not a rotation.
inline uint32_t SmallSigma0(uint32_t x)
{
    return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3);
}

// Schedule function for the word 2 places back.
inline uint32_t SmallSigma1(uint32_t x)
{
    return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10);
}

} // namespace

// One step of the compression function. The message schedule is kept as a
// ring of 16 words; the eight working variables rotate by renaming in the
// call, so nothing moves between steps.
#define ROUND_STEP(a, b, c, d, e, f, g, h, i, w)                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        const uint32_t t1 = h + BigSigma1(e) + Ch(e, f, g) + kRoundConstants[i] + (w);                                 \
        const uint32_t t2 = BigSigma0(a) + Maj(a, b, c);                                                               \
        d += t1;                                                                                                       \
        h = t1 + t2;                                                                                                   \
    } while (0)

// Rounds 0..15 take their schedule word straight from the block, storing it in w[i] so the later
// rounds can build on it.
#define ROUND_0_15(a, b, c, d, e, f, g, h, i) ROUND_STEP(a, b, c, d, e, f, g, h, i, (w[i] = LoadBe32(pBlock + 4 * (i))))

// w[i & 15] still holds w[i-16] here, so the += yields w[i] = σ1(w[i-2]) + w[i-7] + σ0(w[i-15]) +
// w[i-16]. For i = 16: w[0] += σ1(w[14]) + w[9] + σ0(w[1]).
#define ROUND_16_63(a, b, c, d, e, f, g, h, i)                                                                         \
    ROUND_STEP(a, b, c, d, e, f, g, h, i,                                                                              \
               (w[(i)&15] += SmallSigma1(w[((i)-2) & 15]) + w[((i)-7) & 15] + SmallSigma0(w[((i)-15) & 15])))

// Each step updates only d and h of the eight names. Passing the names shifted by one position per
// call makes the value just written to h act as a in the next round. After every 8 rounds the
// names line up as at the start, and since 64 is a multiple of 8, a..h hold their own roles when
// added into the state.
void Sha256Transform(SHA256_CONTEXT& ctx, const uint8_t* pBlock)
{
    // The ring needs no initialisation: rounds 0..15 write every slot before rounds 16..63 read
    // any.
    uint32_t w[16];
    uint32_t a = ctx.State[0];
    uint32_t b = ctx.State[1];
    uint32_t c = ctx.State[2];
    uint32_t d = ctx.State[3];
    uint32_t e = ctx.State[4];
    uint32_t f = ctx.State[5];
    uint32_t g = ctx.State[6];
    uint32_t h = ctx.State[7];

    ROUND_0_15(a, b, c, d, e, f, g, h, 0);
    ROUND_0_15(h, a, b, c, d, e, f, g, 1);
    ROUND_0_15(g, h, a, b, c, d, e, f, 2);
    ROUND_0_15(f, g, h, a, b, c, d, e, 3);
    ROUND_0_15(e, f, g, h, a, b, c, d, 4);
    ROUND_0_15(d, e, f, g, h, a, b, c, 5);
    ROUND_0_15(c, d, e, f, g, h, a, b, 6);
    ROUND_0_15(b, c, d, e, f, g, h, a, 7);
    ROUND_0_15(a, b, c, d, e, f, g, h, 8);
    ROUND_0_15(h, a, b, c, d, e, f, g, 9);
    ROUND_0_15(g, h, a, b, c, d, e, f, 10);
    ROUND_0_15(f, g, h, a, b, c, d, e, 11);
    ROUND_0_15(e, f, g, h, a, b, c, d, 12);
    ROUND_0_15(d, e, f, g, h, a, b, c, 13);
    ROUND_0_15(c, d, e, f, g, h, a, b, 14);
    ROUND_0_15(b, c, d, e, f, g, h, a, 15);
    ROUND_16_63(a, b, c, d, e, f, g, h, 16);
    ROUND_16_63(h, a, b, c, d, e, f, g, 17);
    ROUND_16_63(g, h, a, b, c, d, e, f, 18);
    ROUND_16_63(f, g, h, a, b, c, d, e, 19);
    ROUND_16_63(e, f, g, h, a, b, c, d, 20);
    ROUND_16_63(d, e, f, g, h, a, b, c, 21);
    ROUND_16_63(c, d, e, f, g, h, a, b, 22);
    ROUND_16_63(b, c, d, e, f, g, h, a, 23);
    ROUND_16_63(a, b, c, d, e, f, g, h, 24);
    ROUND_16_63(h, a, b, c, d, e, f, g, 25);
    ROUND_16_63(g, h, a, b, c, d, e, f, 26);
    ROUND_16_63(f, g, h, a, b, c, d, e, 27);
    ROUND_16_63(e, f, g, h, a, b, c, d, 28);
    ROUND_16_63(d, e, f, g, h, a, b, c, 29);
    ROUND_16_63(c, d, e, f, g, h, a, b, 30);
    ROUND_16_63(b, c, d, e, f, g, h, a, 31);
    ROUND_16_63(a, b, c, d, e, f, g, h, 32);
    ROUND_16_63(h, a, b, c, d, e, f, g, 33);
    ROUND_16_63(g, h, a, b, c, d, e, f, 34);
    ROUND_16_63(f, g, h, a, b, c, d, e, 35);
    ROUND_16_63(e, f, g, h, a, b, c, d, 36);
    ROUND_16_63(d, e, f, g, h, a, b, c, 37);
    ROUND_16_63(c, d, e, f, g, h, a, b, 38);
    ROUND_16_63(b, c, d, e, f, g, h, a, 39);
    ROUND_16_63(a, b, c, d, e, f, g, h, 40);
    ROUND_16_63(h, a, b, c, d, e, f, g, 41);
    ROUND_16_63(g, h, a, b, c, d, e, f, 42);
    ROUND_16_63(f, g, h, a, b, c, d, e, 43);
    ROUND_16_63(e, f, g, h, a, b, c, d, 44);
    ROUND_16_63(d, e, f, g, h, a, b, c, 45);
    ROUND_16_63(c, d, e, f, g, h, a, b, 46);
    ROUND_16_63(b, c, d, e, f, g, h, a, 47);
    ROUND_16_63(a, b, c, d, e, f, g, h, 48);
    ROUND_16_63(h, a, b, c, d, e, f, g, 49);
    ROUND_16_63(g, h, a, b, c, d, e, f, 50);
    ROUND_16_63(f, g, h, a, b, c, d, e, 51);
    ROUND_16_63(e, f, g, h, a, b, c, d, 52);
    ROUND_16_63(d, e, f, g, h, a, b, c, 53);
    ROUND_16_63(c, d, e, f, g, h, a, b, 54);
    ROUND_16_63(b, c, d, e, f, g, h, a, 55);
    ROUND_16_63(a, b, c, d, e, f, g, h, 56);
    ROUND_16_63(h, a, b, c, d, e, f, g, 57);
    ROUND_16_63(g, h, a, b, c, d, e, f, 58);
    ROUND_16_63(f, g, h, a, b, c, d, e, 59);
    ROUND_16_63(e, f, g, h, a, b, c, d, 60);
    ROUND_16_63(d, e, f, g, h, a, b, c, 61);
    ROUND_16_63(c, d, e, f, g, h, a, b, 62);
    ROUND_16_63(b, c, d, e, f, g, h, a, 63);

    // Adds the block's result into the running state, as the standard's chaining requires; the
    // addition wraps modulo 2^32.
    ctx.State[0] += a;
    ctx.State[1] += b;
    ctx.State[2] += c;
    ctx.State[3] += d;
    ctx.State[4] += e;
    ctx.State[5] += f;
    ctx.State[6] += g;
    ctx.State[7] += h;
}

#undef ROUND_0_15
#undef ROUND_16_63
#undef ROUND_STEP

// Must run before the first Update; it also serves to reuse a context after Final.
void Sha256Init(SHA256_CONTEXT& ctx)
{
    ctx.nCountLow = 0;
    ctx.nCountHigh = 0;
    std::memcpy(ctx.State, kInitialState, sizeof(ctx.State));
    std::memset(ctx.Block, 0, sizeof(ctx.Block));
}

// Bytes go three ways: they finish the pending partial block, then whole blocks are hashed
// straight from the caller's buffer, and any tail is kept in ctx.Block.
void Sha256Update(SHA256_CONTEXT& ctx, const void* pData, size_t nLength)
{
    // An empty call changes neither the count nor the buffer.
    if (nLength == 0)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // The low count word alone is enough for the fill level, because 2^32 is a multiple of 64.
    size_t nFill = ctx.nCountLow % SHA256_BLOCK_SIZE;

    // Widened so that on a 64-bit size_t the bits above 32 reach nCountHigh.
    const uint64_t nAdded = static_cast<uint64_t>(nLength);
    const uint32_t nOldLow = ctx.nCountLow;
    ctx.nCountLow += static_cast<uint32_t>(nAdded);
    ctx.nCountHigh += static_cast<uint32_t>(nAdded >> 32);
    // Unsigned wrap detection for the carry. Example: an old low word of 0xFFFFFFF0 plus 0x20
    // gives 0x10, which is below the old value, so nCountHigh gains 1.
    if (ctx.nCountLow < nOldLow)
        ++ctx.nCountHigh;

    // Finishes the buffered partial block only when enough input arrived; otherwise the bytes are
    // appended below and nFill stays non-zero.
    if (nFill != 0 && nLength >= SHA256_BLOCK_SIZE - nFill)
    {
        const size_t nTake = SHA256_BLOCK_SIZE - nFill;
        std::memcpy(ctx.Block + nFill, p, nTake);
        Sha256Transform(ctx, ctx.Block);
        p += nTake;
        nLength -= nTake;
        nFill = 0;
    }
    // Runs only with an empty buffer, so blocks are never hashed out of order with buffered bytes.
    while (nFill == 0 && nLength >= SHA256_BLOCK_SIZE)
    {
        Sha256Transform(ctx, p);
        p += SHA256_BLOCK_SIZE;
        nLength -= SHA256_BLOCK_SIZE;
    }
    // The tail goes after any bytes already buffered; it is shorter than the space left, or the
    // steps above would have consumed it.
    if (nLength != 0)
        std::memcpy(ctx.Block + nFill, p, nLength);
}

// Leaves the digest in pDigest; the context must be initialised again before it is reused.
void Sha256Final(SHA256_CONTEXT& ctx, uint8_t* pDigest)
{
    // The length is taken before the padding changes the count.
    uint8_t length[8];
    // The message length in bits as a big-endian 64-bit value: bytes times 8, with the top 3 bits
    // of the low word moving into the high word.
    StoreBe32(length, (ctx.nCountHigh << 3) | (ctx.nCountLow >> 29));
    StoreBe32(length + 4, ctx.nCountLow << 3);

    // One 0x80 byte followed by zeros (static storage zeroes the rest); at most 64 bytes are ever
    // taken from it.
    static const uint8_t kPadding[SHA256_BLOCK_SIZE] = {0x80};
    const size_t nFill = ctx.nCountLow % SHA256_BLOCK_SIZE;
    // Pads so the fill lands on 56, leaving 8 bytes for the length. nFill 0 gives 56 bytes of
    // padding and one block in all; nFill 60 gives 60 bytes, reaching 120, and the length
    // completes a second block. The result is always 1..64.
    const size_t nPad = nFill < 56 ? 56 - nFill : 120 - nFill;
    // Passing through Update hashes any block the padding completes and advances the count; that
    // advance is why the length was taken first.
    Sha256Update(ctx, kPadding, nPad);
    // These 8 bytes bring the fill to exactly 64, so the last block is hashed and nothing stays
    // buffered.
    Sha256Update(ctx, length, sizeof(length));

    // The digest is the eight state words, each written most significant byte first.
    for (int i = 0; i < 8; ++i)
        StoreBe32(pDigest + 4 * i, ctx.State[i]);
}
