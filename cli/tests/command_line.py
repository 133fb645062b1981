#!/usr/bin/env python3
"""Black-box check of the command line of `folian`: help and version on
standard output with status 0; every mistake one line on standard error with
status 2 and nothing on standard output.

    command_line.py FOLIAN VERSION
"""
import subprocess
import sys

binary, version = sys.argv[1], sys.argv[2]
HINT = " Run “folian --help” for usage."

# (arguments, status, exact stdout or None for the usage text, exact stderr or None for the usage text)
CASES = [
    (["--version"], 0, f"folian {version}\n", ""),
    (["version"], 0, f"folian {version}\n", ""),
    (["--help"], 0, None, ""),
    (["-h"], 0, None, ""),
    (["help"], 0, None, ""),
    ([], 2, "", None),
    (["--verbose"], 2, "", "folian: unknown option “--verbose”. Run “folian --help” for usage.\n"),
    (["-x", "core"], 2, "", "folian: unknown option “-x”. Run “folian --help” for usage.\n"),
    (["notes"], 2, "", "folian: unknown command “notes”. Run “folian --help” for the list.\n"),
    (["core", "--fast"], 2, "", "folian core: takes no arguments; send requests on standard input.\n"),
    (["now", "1", "2"], 2, "", "folian now: takes at most one argument, milliseconds since the epoch.\n"),
    (["now", "--utc"], 2, "", "folian now: “--utc” is not a whole number of milliseconds.\n"),
    (["backup"], 2, "", "folian backup: name an action: seal, open or verify." + HINT + "\n"),
    (["backup", "seal", "--force"], 2, "", "folian backup: unknown option “--force”." + HINT + "\n"),
    (["backup", "open", "--passphrase-fd"], 2, "",
     "folian backup: --passphrase-fd needs a descriptor number." + HINT + "\n"),
    (["backup", "open", "--passphrase-fd=x", "f"], 2, "",
     "folian backup: “x” is no descriptor number." + HINT + "\n"),
    (["backup", "mend", "f"], 2, "", "folian backup: unknown action “mend”." + HINT + "\n"),
    (["backup", "verify"], 2, "", "folian backup: verify needs the backup file." + HINT + "\n"),
    (["backup", "open", "a", "b"], 2, "", "folian backup: takes one backup file." + HINT + "\n"),
]

failures = 0
usage = None
for args, status, out, err in CASES:
    proc = subprocess.run([binary, *args], capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
    stdout, stderr = proc.stdout.decode(), proc.stderr.decode()
    if usage is None and args == ["--help"]:
        usage = stdout
    want_out = usage if out is None else out
    want_err = usage if err is None else err
    ok = proc.returncode == status and stdout == want_out and stderr == want_err
    if not ok:
        failures += 1
        print(f"not ok - folian {' '.join(args)}: status {proc.returncode}, stdout {stdout[:120]!r}, "
              f"stderr {stderr[:200]!r}")

# The usage in the usual form: a usage line first, then the options the manual page lists.
if usage is None or not usage.startswith("Usage: folian COMMAND [ARGUMENT]...\n"):
    failures += 1
    print(f"not ok - the help text starts with the usage line: {(usage or '')[:80]!r}")
for option in ("-h, --help", "--version", "backup seal [--passphrase-fd N]"):
    if usage is not None and option not in usage:
        failures += 1
        print(f"not ok - the help text lists {option}")

print("every command line check passed" if failures == 0 else f"{failures} command line check(s) failed")
sys.exit(1 if failures else 0)
