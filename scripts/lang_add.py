#!/usr/bin/env python3
"""Adds or updates translation texts in assets/lang/<locale>.json.

Usage:
  python3 scripts/lang_add.py --json texts.json
      texts.json: {"key": {"en-US": "...", "zh-CN": "...", ... all eight locales}, ...}
  python3 scripts/lang_add.py --check KEY [KEY ...]
      exits 1 when a key lacks a text in some locale.

Every key must get a text in all eight locales. The files are rewritten with sorted keys
under a lock, so several people can add texts at the same time.
"""
import argparse, fcntl, json, os, sys

LOCALES = ["en-US", "zh-CN", "zh-HK", "pt-PT", "ru-RU", "ko-KR", "ja-JP", "fa-IR"]
LANG_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "lang")


def load(locale):
    path = os.path.join(LANG_DIR, locale + ".json")
    if not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def save(locale, data):
    path = os.path.join(LANG_DIR, locale + ".json")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(dict(sorted(data.items())), f, ensure_ascii=False, indent=2)
        f.write("\n")
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--json", help="file of {key: {locale: text}}")
    ap.add_argument("--check", nargs="*", help="keys that must exist in every locale")
    args = ap.parse_args()
    os.makedirs(LANG_DIR, exist_ok=True)
    with open(os.path.join(LANG_DIR, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if args.json:
            with open(args.json, encoding="utf-8") as f:
                texts = json.load(f)
            for key, per_locale in texts.items():
                missing = [l for l in LOCALES if not per_locale.get(l)]
                if missing:
                    sys.exit(f"key {key!r} has no text for {', '.join(missing)}")
            for locale in LOCALES:
                data = load(locale)
                for key, per_locale in texts.items():
                    data[key] = per_locale[locale]
                save(locale, data)
            print(f"{len(texts)} key(s) written to {len(LOCALES)} locales")
        if args.check:
            bad = [(k, l) for l in LOCALES for k in args.check if k not in load(l)]
            for k, l in bad:
                print(f"missing: {k} in {l}")
            sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
