#!/usr/bin/env python3
"""Writes the package's copyright file: the fixed head, then one paragraph for
every npm package that the front end bundles (every package in the lock file
that is not only for development), with its licence text as it ships.

    gen_copyright.py HEAD WEB_DIR OUTPUT
"""
import json
import pathlib
import re
import sys

head, web, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
lock = json.loads((web / "package-lock.json").read_text(encoding="utf-8"))


def field_text(text):
    """A multi-line field value: each line indented, blank lines as a lone dot."""
    lines = [line.rstrip() for line in text.strip("\n").splitlines()]
    return "\n".join(" " + line if line.strip() else " ." for line in lines)


def licence_file(folder):
    for name in ("LICENSE", "LICENSE.md", "LICENSE.txt", "LICENCE", "license", "license.md", "OFL.txt"):
        if (folder / name).is_file():
            return (folder / name).read_text(encoding="utf-8", errors="replace")
    return None


paragraphs = [head.read_text(encoding="utf-8").rstrip("\n")]
missing = []
for key, entry in sorted(lock.get("packages", {}).items()):
    if not key.startswith("node_modules/") or entry.get("dev") or entry.get("devOptional"):
        continue
    folder = web / key
    if entry.get("optional") and not folder.is_dir():
        continue  # an optional package for another platform: not installed, not bundled
    name = key.removeprefix("node_modules/").split("/node_modules/")[-1]
    text = licence_file(folder)
    if text is None:
        missing.append(name)
        continue
    holders = []
    for line in text.splitlines():
        found = re.match(r"\s*Copyright\s+((?:\(c\)|©|\d{4}).*)", line, re.IGNORECASE)
        if found and found.group(1).strip() not in holders:
            holders.append(found.group(1).strip())
    holders = holders[:3]
    paragraphs.append(
        f"Files: web/{key}/*\n"
        f"Copyright: {holders[0] if holders else f'the authors of {name}'}\n"
        + "".join(f"           {h}\n" for h in holders[1:])
        + f"License: {entry.get('license', 'UNKNOWN')}\n"
        f"Comment: {name} {entry.get('version', '')}, bundled into the desktop host's front end.\n"
        + field_text(text)
    )
if missing:
    sys.exit(f"gen_copyright.py: no licence file for {', '.join(missing)} under {web / 'node_modules'}")
output.parent.mkdir(parents=True, exist_ok=True)
output.write_text("\n\n".join(paragraphs) + "\n", encoding="utf-8")
