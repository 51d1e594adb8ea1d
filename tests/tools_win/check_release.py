#!/usr/bin/env python3
"""The release folder as scripts/make_release.sh makes it from this build.

It holds exactly the two programs, the compressor, its .inf and README.txt;
the binaries are the build's own; the texts have Windows line ends; the text
names every file and each program's version as the program's version block
gives it. A program whose version block disagrees with itself stops the
release.
"""
import argparse
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), '..', '..', 'tools', 'release'))
import version_block  # noqa: E402

PROGRAMS = {'OrvendViewer.exe': 'orvend_viewer', 'TessalyHD.exe': 'tessaly_hd'}


def make(script, win, release):
    return subprocess.run(['bash', script, win, release], capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--script', required=True)
    parser.add_argument('--win', required=True)
    args = parser.parse_args()
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    with tempfile.TemporaryDirectory() as work:
        release = os.path.join(work, 'release')
        made = make(args.script, args.win, release)
        check(made.returncode == 0, 'make_release failed: ' + made.stderr)
        if made.returncode == 0:
            check(sorted(os.listdir(release)) ==
                  sorted(list(PROGRAMS) + ['vfwenc.dll', 'vfwenc.inf', 'README.txt']),
                  'files: %s' % sorted(os.listdir(release)))
            built = dict((name, os.path.join(args.win, folder, name)) for name, folder in PROGRAMS.items())
            built['vfwenc.dll'] = os.path.join(args.win, 'media', 'compressor', 'vfwenc.dll')
            for name, path in built.items():
                check(filecmp.cmp(path, os.path.join(release, name), shallow=False), name + ' is not the build\'s')
            for text in ('README.txt', 'vfwenc.inf'):
                data = open(os.path.join(release, text), 'rb').read()
                check(data.count(b'\n') > 0 and data.count(b'\n') == data.count(b'\r\n'),
                      text + ' has not only Windows line ends')
            readme = open(os.path.join(release, 'README.txt'), newline='').read()
            for name in built:
                check(name in readme, 'README.txt does not name ' + name)
            for name in PROGRAMS:
                version = version_block.version_of(built[name])
                check(re.search(r'^%s +version %s\r$' % (re.escape(name), re.escape(version)), readme, re.M),
                      'README.txt does not give %s version %s' % (name, version))
            inf = open(os.path.join(release, 'vfwenc.inf')).read()
            for needed in ('[DefaultInstall]', '[DefaultInstall.NTamd64]', '=16425', 'WOW6432Node'):
                check(needed in inf, 'vfwenc.inf lacks ' + needed)

        # A program whose texts say another version than its fixed version.
        broken = os.path.join(work, 'broken')
        for path in ('orvend_viewer/OrvendViewer.exe', 'tessaly_hd/TessalyHD.exe', 'media/compressor/vfwenc.dll'):
            os.makedirs(os.path.dirname(os.path.join(broken, path)), exist_ok=True)
            shutil.copy(os.path.join(args.win, path), os.path.join(broken, path))
        exe = os.path.join(broken, 'orvend_viewer', 'OrvendViewer.exe')
        data = open(exe, 'rb').read()
        version = version_block.version_of(exe)
        key = ('ProductVersion\0').encode('utf-16-le')
        at = data.find(key)
        old = version.encode('utf-16-le')
        at = data.find(old, at)
        new = (version[:-1] + str((int(version[-1]) + 1) % 10)).encode('utf-16-le')
        open(exe, 'wb').write(data[:at] + new + data[at + len(old):])
        refused = make(args.script, broken, os.path.join(work, 'refused'))
        check(refused.returncode != 0, 'a disagreeing version block was released')
        check('ProductVersion' in refused.stderr, 'the refusal does not say what differs: ' + refused.stderr)

    for failure in failures:
        print('FAIL ' + failure)
    if not failures:
        print('ok   release folder')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
