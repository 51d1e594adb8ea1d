// The password bytes each string format hashes, the salted digest they are
// compared through, the older headers' 8-character compare and the
// no-password mark of the newer headers.
#include "shared/core/password_check.h"
#include "shared/core/password_salt.h"
#include "shared/core/sha256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// The digest a recorder stores for these password bytes: SHA-256 of the salt
// and the bytes, made here through the digest's own interface.
std::vector<uint8_t> RecorderDigest(const std::vector<uint8_t>& bytes)
{
    const uint8_t salt[] = {PASSWORD_SALT_BYTES};
    std::vector<uint8_t> message(salt, salt + sizeof(salt));
    message.insert(message.end(), bytes.begin(), bytes.end());
    SHA256_CONTEXT ctx;
    Sha256Init(ctx);
    Sha256Update(ctx, message.data(), message.size());
    std::vector<uint8_t> digest(SHA256_DIGEST_SIZE);
    Sha256Final(ctx, digest.data());
    return digest;
}

TEST(PasswordCheck, BytesByStringFormatAreWhatTheRecordersHash)
{
    struct Case
    {
        const char* pszName;
        std::u16string typed;
        uint32_t nFormat;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"ansi_digits", u"1234", FMT_ANSI, {0x31, 0x32, 0x33, 0x34}},
        {"ansi_latin1_one_byte", u"\u00E9", FMT_ANSI, {0xE9}},
        {"utf8_latin1_not_utf8_form", u"a\u00E9", FMT_UTF8, {0x61, 0xE9}},
        {"utf8_above_ff_keeps_low_byte", u"\u20AC\u0100", FMT_UTF8, {0xAC, 0x00}},
        {"empty_is_salt_alone", u"", FMT_ANSI, {}},
        {"utf16_low_byte_first", u"12", FMT_UTF16, {0x31, 0x00, 0x32, 0x00}},
        {"utf16_above_ff", u"\u20AC", FMT_UTF16, {0xAC, 0x20}},
        {"utf16_empty", u"", FMT_UTF16, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(GetPasswordBytes(c.typed, c.nFormat, bytes));
        EXPECT_EQ(c.bytes, bytes);
        const std::vector<uint8_t> digest = RecorderDigest(c.bytes);
        EXPECT_TRUE(MatchPasswordDigest(c.typed, c.nFormat, digest.data()));

        uint8_t hashed[PASSWORD_DIGEST_SIZE];
        EXPECT_EQ(0, HashPassword(c.bytes.data(), c.bytes.size(), hashed));
        EXPECT_EQ(0, std::memcmp(digest.data(), hashed, PASSWORD_DIGEST_SIZE));
    }
}

TEST(PasswordCheck, DigestRejectsOtherFormsAndFormats)
{
    // The UTF-8 form of a Latin-1 character is not what the recorders hash.
    EXPECT_FALSE(MatchPasswordDigest(u"\u00E9", FMT_UTF8, RecorderDigest({0xC3, 0xA9}).data()));
    // The same characters under UTF-16 are other bytes.
    EXPECT_FALSE(MatchPasswordDigest(u"1234", FMT_UTF16, RecorderDigest({0x31, 0x32, 0x33, 0x34}).data()));
    // One differing last byte of the digest is enough.
    std::vector<uint8_t> digest = RecorderDigest({0x31});
    digest[PASSWORD_DIGEST_SIZE - 1] ^= 1;
    EXPECT_FALSE(MatchPasswordDigest(u"1", FMT_ANSI, digest.data()));

    // UTF-32 and unknown formats have no byte form: nothing matches, not
    // even the digest of the salt alone.
    for (uint32_t nFormat : {static_cast<uint32_t>(FMT_UTF32), 4u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(nFormat);
        std::vector<uint8_t> bytes {1};
        EXPECT_FALSE(GetPasswordBytes(u"1234", nFormat, bytes));
        EXPECT_TRUE(bytes.empty());
        EXPECT_FALSE(MatchPasswordDigest(u"", nFormat, RecorderDigest({}).data()));
    }
}

TEST(PasswordCheck, Utf16PasswordIsTakenUpToItsBufferOf31Characters)
{
    const std::u16string typed(40, u'x');
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GetPasswordBytes(typed, FMT_UTF16, bytes));
    EXPECT_EQ(2 * UTF16_PASSWORD_MAX_CHARS, bytes.size());
}

TEST(PasswordCheck, OlderHeaderComparesTheFirstEightCharacters)
{
    const std::u16string stored = TrimV1Password(u"12345678ab");
    struct Case
    {
        std::u16string typed;
        bool bMatches;
    };
    const Case cases[] = {
        {u"12345678", true},
        {u"12345678ab", false},
        {u"1234567", false},
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bMatches, MatchPasswordText(c.typed, stored)) << std::string(c.typed.begin(), c.typed.end());

    EXPECT_TRUE(MatchPasswordText(u"aBc", TrimV1Password(u"aBc")));
    EXPECT_FALSE(MatchPasswordText(u"abc", TrimV1Password(u"aBc")));
}

TEST(PasswordCheck, NewerHeaderAsksOnlyWithoutTheNoPasswordMark)
{
    struct Case
    {
        const char* pszName;
        uint32_t nFormat;
        uint8_t first[NO_PASSWORD_MARK_BYTES];
        bool bRestSet; // the 29 bytes after the mark all 0xFF
        bool bAsks;
    };
    const Case cases[] = {
        {"all_zero", FMT_ANSI, {0, 0, 0}, false, false},
        {"mark_with_rest_set", FMT_ANSI, {0, 0, 0}, true, false},
        {"third_byte_set", FMT_UTF8, {0, 0, 1}, false, true},
        {"first_byte_set", FMT_UTF16, {0x80, 0, 0}, true, true},
        {"utf32_still_asks", FMT_UTF32, {1, 0, 0}, false, true},
        {"unknown_format_asks", 4, {1, 2, 3}, true, true},
        {"unknown_format_high_asks", 0xFFFFFFFFu, {0, 0, 9}, false, true},
        {"unknown_format_with_mark", 7, {0, 0, 0}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        BK_INFO_V2 info;
        InitBkInfoV2(info);
        info.StringFormat = c.nFormat;
        std::memcpy(info.PasswordDigest, c.first, NO_PASSWORD_MARK_BYTES);
        std::memset(info.PasswordDigest + NO_PASSWORD_MARK_BYTES, c.bRestSet ? 0xFF : 0,
                    sizeof(info.PasswordDigest) - NO_PASSWORD_MARK_BYTES);
        EXPECT_EQ(c.bAsks, V2HasPassword(info));
    }
}

} // namespace
