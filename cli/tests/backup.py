#!/usr/bin/env python3
"""Black-box check of `folian backup`: a document sealed with a passphrase on
a descriptor opens to the same bytes; a wrong passphrase, a refused document
and a damaged file fail with their message on standard error and a non-zero
status, and print nothing on standard output; without a descriptor the
passphrase is asked for on the terminal and not echoed."""
import json
import os
import pty
import select
import subprocess
import sys
import tempfile
import threading

binary = sys.argv[1]
PASSPHRASE = "correct horse battery staple"
DOCUMENT = json.dumps(
    {"version": 1, "items": [{"id": "a1", "done": False, "title": "Passport renewal", "body": "Bring two photos — č",
                              "date": "2027-03-01", "end": "", "folder": "Documents",
                              "updated": "2026-11-02T09:15:00Z"}]},
    ensure_ascii=False, indent=2).encode()
COMPACT = json.dumps(json.loads(DOCUMENT), ensure_ascii=False, separators=(",", ":")).encode()


def run(args, passphrase, stdin=b""):
    """Runs the CLI with the passphrase (and a newline) on an inherited pipe."""
    read_end, write_end = os.pipe()
    os.write(write_end, passphrase.encode() + b"\n")
    os.close(write_end)
    try:
        return subprocess.run([binary, "backup", *args, "--passphrase-fd", str(read_end)], input=stdin,
                              capture_output=True, timeout=60, pass_fds=(read_end,))
    finally:
        os.close(read_end)


def expect_failure(proc, message, what):
    if proc.returncode == 0 or proc.stdout or proc.stderr.decode().strip() != message:
        sys.exit(f"{what}: status {proc.returncode}, stdout {proc.stdout[:80]!r}, stderr {proc.stderr!r}")


with tempfile.TemporaryDirectory() as folder:
    sealed = run(["seal"], PASSPHRASE, DOCUMENT)
    if sealed.returncode != 0:
        sys.exit(f"seal: status {sealed.returncode}: {sealed.stderr!r}")
    envelope = json.loads(sealed.stdout)
    if list(envelope) != ["version", "app", "kdf", "iterations", "salt", "iv", "ciphertext"]:
        sys.exit(f"seal wrote {sealed.stdout[:120]!r}")
    backup = os.path.join(folder, "vault.backup")
    with open(backup, "wb") as f:
        f.write(sealed.stdout)

    opened = run(["open", backup], PASSPHRASE)
    if opened.returncode != 0 or opened.stdout != COMPACT:
        sys.exit(f"open: status {opened.returncode}, {opened.stdout[:120]!r}, {opened.stderr!r}")

    verified = run(["verify", backup], PASSPHRASE)
    if verified.returncode != 0 or not verified.stdout.startswith(b"Backup verified: a version 1 document with 1 item,"):
        sys.exit(f"verify: status {verified.returncode}, {verified.stdout!r}, {verified.stderr!r}")

    again = run(["seal"], PASSPHRASE, DOCUMENT)
    if json.loads(again.stdout)["iv"] == envelope["iv"] or json.loads(again.stdout)["salt"] == envelope["salt"]:
        sys.exit("two seals share a salt or an IV")

    expect_failure(run(["open", backup], PASSPHRASE + "!"),
                   "The passphrase is wrong, or the backup was changed or damaged.", "wrong passphrase")
    expect_failure(run(["seal"], "thirteen char", DOCUMENT), "Use a passphrase of 14–1024 characters", "short")
    expect_failure(run(["seal"], PASSPHRASE, b'{"version":1,"items":[{"id":"","done":true}]}'), "Invalid item",
                   "refused document")

    damaged = os.path.join(folder, "damaged.backup")
    with open(damaged, "wb") as f:
        f.write(json.dumps({**envelope, "note": 1}, separators=(",", ":")).encode())
    expect_failure(run(["verify", damaged], PASSPHRASE), "Unexpected backup fields", "extra field")

    # Only a regular file or a pipe is read, and never more than 96 MiB and one byte of it.
    LIMIT = 96 * 1024 * 1024
    sparse = os.path.join(folder, "huge.backup")
    with open(sparse, "wb") as f:
        f.truncate(LIMIT + 1)
    for path, message in [("/dev/zero", "“/dev/zero” is not a regular file or a pipe."),
                          (folder, f"“{folder}” is not a regular file or a pipe."),
                          (sparse, "Backup exceeds 96 MiB"),
                          (os.path.join(folder, "missing.backup"),
                           f"Could not read “{os.path.join(folder, 'missing.backup')}”.")]:
        expect_failure(run(["open", path], PASSPHRASE), message, path)

    fifo = os.path.join(folder, "endless.fifo")
    os.mkfifo(fifo)
    written = [0]

    def feed():
        block = b"{" * 65536
        try:
            with open(fifo, "wb") as pipe:
                while written[0] < 4 * LIMIT:
                    written[0] += pipe.write(block)
        except BrokenPipeError:
            pass

    feeder = threading.Thread(target=feed)
    feeder.start()
    expect_failure(run(["open", fifo], PASSPHRASE), "Backup exceeds 96 MiB", "endless pipe")
    feeder.join()
    # What the pipe takes beyond the reader's last read is its own buffer, well under a MiB.
    if written[0] > LIMIT + 1024 * 1024:
        sys.exit(f"endless pipe: {written[0]} bytes were taken before the refusal")

    # Without --passphrase-fd the passphrase is asked for on the terminal, not echoed.
    pid, terminal = pty.fork()
    if pid == 0:
        os.execv(binary, [binary, "backup", "verify", backup])
    said = b""
    while b"Passphrase: " not in said:
        ready, _, _ = select.select([terminal], [], [], 30)
        if not ready:
            sys.exit(f"no prompt on the terminal: {said!r}")
        said += os.read(terminal, 1024)
    os.write(terminal, PASSPHRASE.encode() + b"\n")
    while True:
        ready, _, _ = select.select([terminal], [], [], 30)
        try:
            chunk = os.read(terminal, 1024) if ready else b""
        except OSError:  # the terminal closes when the program ends
            chunk = b""
        if not chunk:
            break
        said += chunk
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0 or b"Backup verified" not in said or PASSPHRASE.encode() in said:
        sys.exit(f"terminal passphrase: status {status}, terminal showed {said!r}")

print("sealed, opened and verified; refusals reported on standard error; only regular files and pipes read, "
      "never past the limit; the terminal asked without echo")
