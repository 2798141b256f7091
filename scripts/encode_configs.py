#!/usr/bin/env python3
"""Encodes the sample per-model configuration.

Every configAll/src/<name>.json (a JSON object) becomes configAll/<name>.dll: the standard
Base64 text (RFC 4648, padded, one line, no line end) of the object's compact UTF-8 JSON text,
members in source order.

    python3 scripts/encode_configs.py           # writes the .dll files
    python3 scripts/encode_configs.py --check   # fails when a .dll file is missing or stale
"""
import argparse
import base64
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCES = ROOT / "configAll" / "src"
TARGET = ROOT / "configAll"


def encode(source: pathlib.Path) -> bytes:
    with source.open(encoding="utf-8") as f:
        value = json.load(f)
    if not isinstance(value, dict):
        raise SystemExit(f"{source}: the configuration must be a JSON object")
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    return base64.b64encode(text.encode("utf-8"))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="only check that the .dll files are up to date")
    args = parser.parse_args()

    sources = sorted(SOURCES.glob("*.json"))
    if not sources:
        print(f"no sources in {SOURCES}", file=sys.stderr)
        return 1
    stale = []
    for source in sources:
        target = TARGET / (source.stem + ".dll")
        content = encode(source)
        if args.check:
            if not target.exists() or target.read_bytes() != content:
                stale.append(target.name)
        else:
            target.write_bytes(content)
            print(f"{source.relative_to(ROOT)} -> {target.relative_to(ROOT)} ({len(content)} bytes)")
    if stale:
        print("out of date: " + ", ".join(stale) + " (run python3 scripts/encode_configs.py)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
