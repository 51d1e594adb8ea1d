#include "shared/core/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

std::string ToHex(const uint8_t* pDigest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < SHA256_DIGEST_SIZE; ++i)
    {
        hex.push_back(kDigits[pDigest[i] >> 4]);
        hex.push_back(kDigits[pDigest[i] & 0x0F]);
    }
    return hex;
}

// Feeds the message in pieces of nPiece bytes (the whole at once for 0).
std::string Digest(const std::string& message, size_t nPiece = 0)
{
    SHA256_CONTEXT ctx;
    Sha256Init(ctx);
    if (nPiece == 0)
        nPiece = message.size() + 1;
    for (size_t nPos = 0; nPos < message.size(); nPos += nPiece)
        Sha256Update(ctx, message.data() + nPos, std::min(nPiece, message.size() - nPos));
    uint8_t digest[SHA256_DIGEST_SIZE];
    Sha256Final(ctx, digest);
    return ToHex(digest);
}

TEST(Sha256, KnownDigests)
{
    struct Case
    {
        const char* pszName;
        std::string message;
        const char* pszDigest;
    };
    const Case cases[] = {
        // FIPS 180-2 examples.
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448_bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"million_a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // 55 bytes leave room for the 0x80 and the length in one block; 56 do not.
        {"55_bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56_bytes", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"63_bytes", std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {"64_bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Digest(c.message), c.pszDigest) << c.pszName;
}

TEST(Sha256, PiecesGiveTheSameDigest)
{
    std::string message;
    for (int i = 0; i < 1000; ++i)
        message.push_back(static_cast<char>(i * 7 + 3));
    const std::string whole = Digest(message);
    for (size_t nPiece : {1u, 63u, 64u, 65u, 127u})
        EXPECT_EQ(Digest(message, nPiece), whole) << nPiece;
}

TEST(Sha256, ZeroLengthUpdateChangesNothing)
{
    SHA256_CONTEXT ctx;
    Sha256Init(ctx);
    Sha256Update(ctx, "ab", 2);
    Sha256Update(ctx, nullptr, 0);
    Sha256Update(ctx, "c", 1);
    uint8_t digest[SHA256_DIGEST_SIZE];
    Sha256Final(ctx, digest);
    EXPECT_EQ(ToHex(digest), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(ctx.nCountHigh, 0u);
}

// The bit length is taken from both count words: a count whose low word
// has wrapped must end up in the padding's high bytes.
TEST(Sha256, LengthCarriesIntoHighWord)
{
    SHA256_CONTEXT ctx;
    Sha256Init(ctx);
    ctx.nCountLow = 0xFFFFFFC0u; // a whole number of blocks, just below the wrap
    const std::string block(64, 'x');
    Sha256Update(ctx, block.data(), block.size());
    EXPECT_EQ(ctx.nCountLow, 0u);
    EXPECT_EQ(ctx.nCountHigh, 1u);
}

} // namespace
