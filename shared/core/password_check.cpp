#include "shared/core/password_check.h"

#include "shared/core/password_salt.h"
#include "shared/core/sha256.h"

int HashPassword(const uint8_t* pPassword, size_t nLength, uint8_t* pDigest)
{
    // Built on the stack at each call rather than kept as a block in the
    // program's data, where a look through the file would find it at once.
    const uint8_t salt[] = {PASSWORD_SALT_BYTES};
    static_assert(sizeof(salt) == 8, "the recorders' salt is 8 bytes");

    SHA256_CONTEXT ctx;
    Sha256Init(ctx);
    Sha256Update(ctx, salt, sizeof(salt));
    if (nLength > 0)
        Sha256Update(ctx, pPassword, nLength);
    Sha256Final(ctx, pDigest);
    return 0;
}

bool GetPasswordBytes(const std::u16string& typed, uint32_t nStringFormat, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    switch (nStringFormat)
    {
    case FMT_ANSI:
    case FMT_UTF8:
        // Not the UTF-8 form: the recorders hash one byte per character, so a
        // character above U+00FF keeps only its low byte.
        for (char16_t ch : typed)
            bytes.push_back(static_cast<uint8_t>(ch & 0xFF));
        return true;
    case FMT_UTF16:
        for (size_t i = 0; i < typed.size() && i < UTF16_PASSWORD_MAX_CHARS && typed[i] != 0; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(typed[i] & 0xFF));
            bytes.push_back(static_cast<uint8_t>(typed[i] >> 8));
        }
        return true;
    default:
        return false;
    }
}

bool MatchPasswordDigest(const std::u16string& typed, uint32_t nStringFormat, const uint8_t* pDigest)
{
    std::vector<uint8_t> bytes;
    if (!GetPasswordBytes(typed, nStringFormat, bytes))
        return false;
    uint8_t digest[PASSWORD_DIGEST_SIZE];
    HashPassword(bytes.data(), bytes.size(), digest);
    for (size_t i = 0; i < PASSWORD_DIGEST_SIZE; ++i)
    {
        if (digest[i] != pDigest[i])
            return false;
    }
    return true;
}

bool MatchPasswordText(const std::u16string& typed, const std::u16string& stored)
{
    return typed == stored;
}

std::u16string TrimV1Password(const std::u16string& text)
{
    return text.substr(0, V1_PASSWORD_CHARS);
}

bool V2HasPassword(const BK_INFO_V2& info)
{
    for (size_t i = 0; i < NO_PASSWORD_MARK_BYTES; ++i)
    {
        if (info.PasswordDigest[i] != 0)
            return true;
    }
    return false;
}
