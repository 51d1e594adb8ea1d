// The 8 bytes hashed in front of every backup password. They must equal the
// recorders' own salt; the test tools read them from this line, so it stays
// the only place they are written.
#pragma once

#define PASSWORD_SALT_BYTES 0x5A, 0x3C, 0x96, 0x11, 0xE7, 0x28, 0x4D, 0xB3
