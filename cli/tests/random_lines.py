#!/usr/bin/env python3
"""Feeds `folian core` lines of random bytes; expects one error response per
line, every response valid JSON, and exit status 0."""
import json
import random
import subprocess
import sys

binary = sys.argv[1]
rng = random.Random(20261215)
lines = []
for _ in range(2000):
    n = rng.randrange(0, 400)
    lines.append(bytes(b if b != 10 else 32 for b in rng.randbytes(n)))
# A few lines that look almost like requests.
lines += [b'{"cmd":"text.slugify","text":"\xff"}', b'{"cmd":' + b'[' * 5000, b'\x00' * 50]
data = b"\n".join(lines) + b"\n"

proc = subprocess.run([binary, "core"], input=data, capture_output=True, timeout=120)
if proc.returncode != 0:
    sys.exit(f"exit status {proc.returncode}: {proc.stderr[:500]!r}")
out = proc.stdout.split(b"\n")
if out[-1] != b"":
    sys.exit("the last response does not end with a newline")
out = out[:-1]
if len(out) != len(lines):
    sys.exit(f"{len(lines)} lines in, {len(out)} responses out")
for i, raw in enumerate(out):
    response = json.loads(raw.decode("utf-8"))
    if response.get("ok") is not False or response["error"]["code"] != "invalid":
        sys.exit(f"line {i}: unexpected response {raw[:200]!r}")
print(f"{len(lines)} lines answered with {len(out)} error responses")
