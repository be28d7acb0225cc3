#!/usr/bin/env python3
"""A Verilog design run two ways on the same random inputs: by Icarus Verilog from the
source, and by `kelvari-cli test` on the board `kelvari-cli synth` lays out. Every
sampled output must agree. Checks the synthesis script, the mapping and the layout
together.

Combinational designs: each vector is held for --hold ticks and the outputs compared at
its end. Clocked designs (--clock PORT:PERIOD): one vector per clock cycle, set while the
clock is low, outputs compared just before the next cycle's inputs; --reset PORT:CYCLES
holds a reset input on for the first cycles (the board powers up with every net low).

Writes the vectors table it checked to --vectors when given (how the examples' tables
were made). Exit status 0 when both agree, 1 when they differ, 77 when iverilog or yosys
is missing (CTest's skip code), 2 for anything else.
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kw)


def port_groups(board, kinds):
    """Port labels of the given kinds grouped into buses: name -> list of bit indices."""
    groups = {}
    for cell in board["cells"]:
        port = cell.get("port")
        if not port or port["kind"] not in kinds:
            continue
        m = re.fullmatch(r"(.*)\[(\d+)\]", port["label"])
        name, bit = (m.group(1), int(m.group(2))) if m else (port["label"], None)
        groups.setdefault(name, []).append(bit)
    return {name: sorted(b for b in bits if b is not None) if bits != [None] else None
            for name, bits in groups.items()}


def bit_labels(groups):
    labels = []
    for name, bits in sorted(groups.items()):
        if bits is None:
            labels.append((name, name, None))
        else:
            labels.extend((f"{name}[{b}]", name, b) for b in bits)
    return labels


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--design", required=True)
    ap.add_argument("--top", required=True)
    ap.add_argument("--clock")
    ap.add_argument("--reset")
    ap.add_argument("--vectors-count", type=int, default=40)
    ap.add_argument("--hold", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--reset-rate", type=float, default=0.05,
                    help="chance of a reset in a later cycle")
    ap.add_argument("--vectors")
    opts = ap.parse_args()
    for tool in ("iverilog", "vvp"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return SKIP
    if shutil.which("yosys") is None and not os.environ.get("KELVARI_YOSYS"):
        print("skipped: yosys is not installed")
        return SKIP
    # A longer run on demand: KELVARI_ICARUS_VECTORS=N sets the vector count.
    if os.environ.get("KELVARI_ICARUS_VECTORS"):
        opts.vectors_count = int(os.environ["KELVARI_ICARUS_VECTORS"])
    rng = random.Random(opts.seed)
    with tempfile.TemporaryDirectory(prefix="kelvari-icarus-") as work:
        board_path = os.path.join(work, "board.json")
        synth = [opts.cli, "synth", opts.design, "--top", opts.top, "-o", board_path]
        clock = period = reset = None
        reset_cycles = 0
        if opts.clock:
            clock, period = opts.clock.split(":")
            period = int(period)
            synth += ["--clock", opts.clock]
        if opts.reset:
            reset, reset_cycles = opts.reset.split(":")
            reset_cycles = int(reset_cycles)
            synth += ["--on", reset]
        r = run(synth)
        if r.returncode != 0:
            print(r.stderr, end="")
            return 2
        with open(board_path) as f:
            board = json.load(f)
        inputs = {k: v for k, v in port_groups(board, {"input"}).items()}
        outputs = port_groups(board, {"output"})
        in_bits = bit_labels(inputs)
        out_bits = bit_labels(outputs)

        # The inputs of every vector, bit by bit.
        vectors = []
        for k in range(opts.vectors_count):
            v = {}
            for label, name, _ in in_bits:
                v[label] = rng.randint(0, 1)
                if name == reset:
                    v[label] = 1 if k < reset_cycles else (1 if rng.random() < opts.reset_rate else 0)
            vectors.append(v)

        # The testbench: inputs applied, outputs printed once per vector.
        decl = []
        conns = []
        for name, bits in sorted(inputs.items()):
            width = f"[{max(bits)}:0] " if bits is not None else ""
            decl.append(f"  reg {width}{name};")
            conns.append(f".{name}({name})")
        for name, bits in sorted(outputs.items()):
            width = f"[{max(bits)}:0] " if bits is not None else ""
            decl.append(f"  wire {width}{name};")
            conns.append(f".{name}({name})")
        if clock:
            decl.append(f"  reg {clock};")
            conns.append(f".{clock}({clock})")
        show = " ".join("%b" for _ in out_bits)
        args = ", ".join(f"{n}[{b}]" if b is not None else n for _, n, b in out_bits)
        body = []
        if clock:
            body.append(f"    {clock} = 0;")
        for v in vectors:
            for label, name, b in in_bits:
                body.append(f"    {label} = {v[label]};")
            if clock:
                body.append(f"    #5 {clock} = 1; #1 $display(\"{show}\", {args}); #4 {clock} = 0;")
            else:
                body.append(f"    #10 $display(\"{show}\", {args});")
        tb = "module tb;\n" + "\n".join(decl) + f"\n  {opts.top} dut({', '.join(conns)});\n  initial begin\n" + \
             "\n".join(body) + "\n    $finish;\n  end\nendmodule\n"
        tb_path = os.path.join(work, "tb.v")
        with open(tb_path, "w") as f:
            f.write(tb)
        sim_path = os.path.join(work, "sim")
        r = run(["iverilog", "-g2012", "-o", sim_path, tb_path, opts.design])
        if r.returncode != 0:
            print(r.stderr, end="")
            return 2
        r = run(["vvp", "-n", sim_path])
        if r.returncode != 0:
            print(r.stdout + r.stderr, end="")
            return 2
        samples = [line.split() for line in r.stdout.splitlines() if line and not line.startswith("VCD")]
        samples = [s for s in samples if len(s) == len(out_bits)]
        if len(samples) != len(vectors):
            print(f"icarus printed {len(samples)} samples for {len(vectors)} vectors")
            return 2

        # The same as a table of ticks: row k sets vector k and checks what vector k-1 gave.
        step = 2 * period if clock else opts.hold
        header = "# tick  " + " ".join(l for l, _, _ in in_bits) + " | " + " ".join(l for l, _, _ in out_bits)
        rows = [header]
        for k in range(len(vectors) + 1):
            ins = vectors[k] if k < len(vectors) else vectors[-1]
            outs = ["X"] * len(out_bits) if k == 0 else \
                ["X" if c in "xz" else c for c in samples[k - 1]]
            rows.append(f"{k * step} " + " ".join(str(ins[l]) for l, _, _ in in_bits) + " | " + " ".join(outs))
        table = "\n".join(rows) + "\n"
        table_path = opts.vectors or os.path.join(work, "design.vectors")
        with open(table_path, "w") as f:
            f.write(table)
        r = run([opts.cli, "test", board_path, table_path])
        print(r.stdout + r.stderr, end="")
        return 0 if r.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
