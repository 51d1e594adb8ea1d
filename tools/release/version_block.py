#!/usr/bin/env python3
"""Prints the version of a Windows program from its version block.

The block's four versions (the fixed file and product versions and the
"FileVersion" and "ProductVersion" texts) must all be the same: a program
whose properties page says one version and whose about box another is not
released. Exits 1, naming what differs, otherwise.

Usage: version_block.py PROGRAM.exe
"""
import struct
import sys

FIXED_SIGNATURE = struct.pack('<I', 0xFEEF04BD)


def text_value(data, name):
    """The text after the key NAME of a String entry, or None."""
    key = (name + '\0').encode('utf-16-le')
    at = data.find(key)
    if at < 0:
        return None
    at += len(key)
    at += (4 - at % 4) % 4  # the value starts on a 32-bit boundary
    end = at
    while data[end:end + 2] != b'\0\0':
        end += 2
    return data[at:end].decode('utf-16-le')


def dotted(most, least):
    return '%d.%d.%d.%d' % (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)


def version_of(path):
    with open(path, 'rb') as f:
        data = f.read()
    at = data.find(FIXED_SIGNATURE)
    if at < 0:
        raise ValueError('%s has no version block' % path)
    _, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from('<6I', data, at)
    versions = {
        'fixed file version': dotted(file_ms, file_ls),
        'fixed product version': dotted(product_ms, product_ls),
        'FileVersion': text_value(data, 'FileVersion'),
        'ProductVersion': text_value(data, 'ProductVersion'),
    }
    if len(set(versions.values())) != 1:
        raise ValueError('%s: the version block disagrees with itself: %s' % (path, versions))
    return versions['fixed file version']


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        print(version_of(sys.argv[1]))
    except ValueError as error:
        sys.exit(str(error))


if __name__ == '__main__':
    main()
