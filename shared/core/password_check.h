// Backup passwords: the salted digest the recorders store, and the two ways a
// typed password is compared with a header's. Pure code: no windows.h, so
// both programs and the host build share it.
#pragma once

#include "shared/core/backup_format.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t PASSWORD_DIGEST_SIZE = BK_PASSWORD_DIGEST_SIZE;

// An older header's password is compared on this many characters only: the
// recorders of that generation never checked more.
constexpr size_t V1_PASSWORD_CHARS = 8;

// A UTF-16 password is taken from the edit through a buffer of 32 units, the
// last kept for the terminating zero.
constexpr size_t UTF16_PASSWORD_MAX_CHARS = 31;

// A digest whose first bytes are all zero marks a backup without a password;
// the recorders clear only these, whatever the rest of the field holds.
constexpr size_t NO_PASSWORD_MARK_BYTES = 3;

// SHA-256 over PASSWORD_SALT followed by the password bytes, written to
// pDigest (PASSWORD_DIGEST_SIZE bytes). Always returns 0.
int HashPassword(const uint8_t* pPassword, size_t nLength, uint8_t* pDigest);

// The bytes the recorders hash for a typed password, by the header's
// StringFormat: FMT_ANSI and FMT_UTF8 one byte per character (its low byte),
// FMT_UTF16 two bytes per character, low byte first. No other format has a
// byte form: false, and no password of it can match.
bool GetPasswordBytes(const std::u16string& typed, uint32_t nStringFormat, std::vector<uint8_t>& bytes);

// True when the typed password hashes to the stored digest.
bool MatchPasswordDigest(const std::u16string& typed, uint32_t nStringFormat, const uint8_t* pDigest);

// An older header's plain password: equal, case and all, to the stored text.
bool MatchPasswordText(const std::u16string& typed, const std::u16string& stored);

// The part of an older header's password text that is compared.
std::u16string TrimV1Password(const std::u16string& text);

// Whether a newer header asks for a password: whenever its digest does not
// begin with the no-password mark, whatever its StringFormat. A format with
// no byte form can never match, so such a backup stays closed until the
// operator cancels: opening protected evidence without its password would be
// worse than not opening it.
bool V2HasPassword(const BK_INFO_V2& info);
