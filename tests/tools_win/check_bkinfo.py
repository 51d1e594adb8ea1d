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
    """Returns the exit code, the single-valued fields, and the repeated
    lines (log, message, frame, back) in order."""
    done = subprocess.run([wine, tool, "--backward", windows_path(backup)], capture_output=True, timeout=300)
    fields = {}
    lists = {"log": [], "message": [], "frame": [], "back": []}
    for line in done.stdout.decode("utf-8").splitlines():
        key, _, value = line.partition(": ")
        if key in lists:
            lists[key].append(value)
        else:
            fields[key] = value
    return done.returncode, fields, lists


def frame_fields(record):
    """A manifest record as the fields bkinfo prints for a frame. A time stamp
    is compared only where the record's own header carries one: other headers
    leave the reader's value as it was."""
    time = record["time"] - (1 << 32 if record["time"] >= 1 << 31 else 0)
    stamp = record["time_stamp_us"]
    return [str(record["offset"]), str(record["channel"]), str(record["frame_type"]), str(time),
            "%g" % record["fps"], str(record["payload_length"]), str(record["padded_length"]),
            None if stamp is None else str(stamp), record["payload_sha256"]]


def number(text):
    return int(text.split()[0])


def same_frame(line, fields):
    got = line.split()
    return len(got) == len(fields) and all(w is None or g == w for g, w in zip(got, fields))


def compare_list(kind, got, want):
    for index, (line, fields) in enumerate(zip(got, want)):
        if not same_frame(line, fields):
            yield f"{kind} {index}: {line!r}, expected {' '.join(f or '*' for f in fields)!r}"
            return
    if len(got) != len(want):
        yield f"{len(got)} {kind} records, expected {len(want)}"


def compare_frames(manifest, lists):
    """Forward: every record handed out, in file order. Backward, from the last
    one: every record before it, in reverse order. Backward steps search on the
    header grid, so only backups whose records all keep to it read backward;
    and a record whose length is "kept" from the one before reads the same
    forward only."""
    handed = [r for r in manifest["records"] if r["handed_out"]]
    yield from compare_list("frame", lists["frame"], [frame_fields(r) for r in handed])
    grid = 16 if manifest["expect"]["device_type"] == 4 else 32
    if any((32 + r["padded_length"]) % grid for r in manifest["records"]):
        return
    if any("kept" in (r["note"] or "") for r in manifest["records"]):
        return
    yield from compare_list("back", lists["back"], [frame_fields(r) for r in reversed(handed[:-1])])


def compare(manifest, code, fields, lists):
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
    want_messages = [expect["message"]] if expect["message"] else []
    if lists["message"] != want_messages:
        yield f"messages {lists['message']!r}, expected {want_messages!r}"
    if expect["log"] and expect["log"].rstrip("\n") not in lists["log"]:
        yield f"no log line {expect['log']!r}"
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
        data_end = min(manifest["data_end"], fields["file_size_for_check"])
        if fields.get("data_end") != str(data_end):
            yield f"data_end {fields.get('data_end')!r}, expected {data_end}"
        yield from compare_frames(manifest, lists)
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
        backup = path.parent / manifest["file"]
        code, fields, lists = run_bkinfo(args.wine, args.tool, backup)
        fields["file_size_for_check"] = backup.stat().st_size
        problems = list(compare(manifest, code, fields, lists))
        status = "ok" if not problems else "FAIL"
        print(f"{status:4} {manifest['file']}")
        for problem in problems:
            print("     ", problem)
        failed += bool(problems)
    print(f"{len(manifests) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
