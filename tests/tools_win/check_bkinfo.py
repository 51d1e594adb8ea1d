"""Runs bkinfo.exe under Wine on every fixture and compares what it prints
with the fixture writer's manifest: header fields, device type, channel count
and whether the backup opens."""

import argparse
import json
import pathlib
import subprocess
import sys


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def run_bkinfo(wine, tool, backup):
    done = subprocess.run([wine, tool, windows_path(backup)], capture_output=True, timeout=120)
    fields = {}
    for line in done.stdout.decode("utf-8").splitlines():
        key, _, value = line.partition(": ")
        fields[key] = value
    return done.returncode, fields


def number(text):
    return int(text.split()[0])


def compare(manifest, code, fields):
    """Yields one text per difference."""
    expect = manifest["expect"]
    header = manifest["header"]
    want_open = "open" if expect["open"] else "fail"
    if fields.get("result") != want_open:
        yield f"result {fields.get('result')!r}, expected {want_open!r}"
    if (code == 0) != expect["open"]:
        yield f"exit code {code}"
    if fields.get("form") != manifest["form"]:
        yield f"form {fields.get('form')!r}, expected {manifest['form']!r}"
    if expect["message"] and fields.get("message") != expect["message"]:
        yield f"message {fields.get('message')!r}, expected {expect['message']!r}"
    if "header_version" not in fields:
        return
    checks = [
        ("header_version", header["version"]),
        ("header_offset", header["offset"]),
        ("fw", header["fw"], 16),
        ("device_code", header["device_code"]),
        ("align_byte", header["align_byte"]),
        ("bk_type", header["bk_type"]),
        ("data_start", header["data_start"] & 0xFFFFFFFF if header["version"] == 2 else header["data_start"]),
        ("string_format", header["string_format"]),
    ]
    if header["version"] == 2:
        checks += [("bk_ver", header["bk_ver"]), ("channel_mask", header["channel_mask"])]
    for key, want, *base in checks:
        if key not in fields:
            yield f"{key} missing"
            continue
        got = int(fields[key].split()[0], base[0] if base else 10)
        if key == "data_start" and header["version"] == 1:
            want &= 0xFFFFFFFFFFFFFFFF
        if got != want:
            yield f"{key} {got}, expected {want}"
    if header["string_format"] in (0, 1, 2):
        if fields.get("model_name") != header["model_name"]:
            yield f"model_name {fields.get('model_name')!r}, expected {header['model_name']!r}"
        for index, name in enumerate(header["channel_names"]):
            if fields.get(f"channel_name_{index + 1}") != name:
                yield f"channel_name_{index + 1} {fields.get(f'channel_name_{index + 1}')!r}, expected {name!r}"
    if expect["open"]:
        if number(fields.get("device_type", "0")) != expect["device_type"]:
            yield f"device_type {fields.get('device_type')!r}, expected {expect['device_type']}"
        if number(fields.get("channel_count", "0")) != expect["channel_count"]:
            yield f"channel_count {fields.get('channel_count')!r}, expected {expect['channel_count']}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--fixtures", required=True)
    args = parser.parse_args()

    manifests = sorted(pathlib.Path(args.fixtures).glob("*.json"))
    if not manifests:
        print("no manifests in", args.fixtures)
        return 1
    failed = 0
    for path in manifests:
        manifest = json.loads(path.read_text())
        code, fields = run_bkinfo(args.wine, args.tool, path.parent / manifest["file"])
        problems = list(compare(manifest, code, fields))
        status = "ok" if not problems else "FAIL"
        print(f"{status:4} {manifest['file']}")
        for problem in problems:
            print("     ", problem)
        failed += bool(problems)
    print(f"{len(manifests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
