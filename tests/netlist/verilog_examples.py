#!/usr/bin/env python3
"""The examples of examples/ from Verilog to a board and through their vectors tables:
`kelvari-cli synth` lays each one out, `kelvari-cli test` checks it tick by tick.
Exit status 0 when every table holds, 1 when one does not, 77 without yosys."""

import os
import shutil
import subprocess
import sys
import tempfile

# name, then the layout options its table was made for.
EXAMPLES = [
    ("adder4", []),
    ("counter8", ["--clock", "clk:8", "--on", "rst"]),
    ("cpu", ["--clock", "clk:16", "--on", "rst"]),
]


def main():
    cli, examples = sys.argv[1], sys.argv[2]
    if shutil.which("yosys") is None and not os.environ.get("KELVARI_YOSYS"):
        print("skipped: yosys is not installed")
        return 77
    failed = False
    with tempfile.TemporaryDirectory(prefix="kelvari-examples-") as work:
        for name, options in EXAMPLES:
            board = os.path.join(work, name + ".json")
            r = subprocess.run([cli, "synth", os.path.join(examples, name + ".v"), *options, "-o", board],
                               capture_output=True, text=True, timeout=600)
            print(f"{name}: {r.stderr.strip()}")
            if r.returncode != 0:
                failed = True
                continue
            r = subprocess.run([cli, "test", board, os.path.join(examples, name + ".vectors")],
                               capture_output=True, text=True, timeout=600)
            print(f"{name}: {(r.stdout + r.stderr).strip()}")
            failed = failed or r.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
