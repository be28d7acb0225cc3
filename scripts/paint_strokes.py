#!/usr/bin/env python3
"""Prints the strokes that paint a board over another, as `kelvari-cli lesson run` edit steps.

    scripts/paint_strokes.py START.json DESIGN.json

Each line is `edit [...]` with one edit, as a learner's stroke or click makes it: silicon
channels first, then the silicon that crosses them, the new ports, plain metal, the metal
bridges, the metal that meets the bridges, and last the vias. Every stroke is a path of neighbouring
cells in one layer, at most MAX_STROKE_CELLS long, that goes straight on where it can.
"""

import json
import sys

MAX_STROKE_CELLS = 40
DIRECTIONS = {"east": (1, 0), "north": (0, 1), "west": (-1, 0), "south": (0, -1)}
OPPOSITE = {"east": "west", "west": "east", "north": "south", "south": "north"}


def read_cells(path):
    with open(path, encoding="utf-8") as f:
        return {(c["x"], c["y"]): c for c in json.load(f)["cells"]}


def layer_with(cell, layers, direction):
    """The name of the layer of `cell` (among `layers`) that connects towards `direction`."""
    for name in layers:
        layer = cell.get(name)
        if layer is not None and direction in layer.get("connections", []):
            return name
    return None


def edges(cells, start, layers, keep):
    """Links between neighbouring cells in `layers` that the start lacks, for which keep(...) holds."""
    out = set()
    for (x, y), cell in cells.items():
        for direction, (dx, dy) in DIRECTIONS.items():
            here = layer_with(cell, layers, direction)
            other = cells.get((x + dx, y + dy))
            if here is None or other is None:
                continue
            there = layer_with(other, layers, OPPOSITE[direction])
            if there is None:
                continue
            kind = cell[here].get("kind")
            if kind != other[there].get("kind") or not keep(here, there):
                continue
            before = start.get((x, y), {})
            if layer_with(before, layers, direction) is not None:
                continue
            a, b = (x, y), (x + dx, y + dy)
            out.add((min(a, b), max(a, b), kind))
    return out


def strokes(links):
    """Paths covering the links, each a list of cells, with the kind of their layer."""
    by_cell = {}
    for a, b, kind in links:
        by_cell.setdefault(a, []).append((b, kind))
        by_cell.setdefault(b, []).append((a, kind))
    used = set()

    def unused(cell):
        return [(n, k) for n, k in by_cell.get(cell, []) if (min(cell, n), max(cell, n), k) not in used]

    paths = []
    while True:
        open_cells = [c for c in sorted(by_cell) if unused(c)]
        if not open_cells:
            return paths
        # Ends first: a cell with an odd number of open links.
        start = next((c for c in open_cells if len(unused(c)) % 2 == 1), open_cells[0])
        path, kind, heading = [start], None, None
        while len(path) < MAX_STROKE_CELLS:
            here = path[-1]
            choices = [(n, k) for n, k in unused(here) if n not in path and (kind is None or k == kind)]
            if not choices:
                break
            straight = [(n, k) for n, k in choices if (n[0] - here[0], n[1] - here[1]) == heading]
            nxt, kind = (straight or choices)[0]
            used.add((min(here, nxt), max(here, nxt), kind))
            heading = (nxt[0] - here[0], nxt[1] - here[1])
            path.append(nxt)
        paths.append((path, kind))


def steps_of(path):
    out = []
    for i, (x, y) in enumerate(path):
        connections = []
        for j in (i - 1, i + 1):
            if 0 <= j < len(path):
                dx, dy = path[j][0] - x, path[j][1] - y
                connections.append(next(d for d, v in DIRECTIONS.items() if v == (dx, dy)))
        out.append({"x": x, "y": y, "connections": connections})
    return out


def main():
    start, design = read_cells(sys.argv[1]), read_cells(sys.argv[2])
    lines = []

    def emit(edit):
        lines.append("edit " + json.dumps([edit], separators=(",", ":")))

    silicon = ("silicon_primary", "silicon_overlay")
    metal = ("metal", "metal_overlay")
    phases = [
        (silicon, lambda a, b: a == b == "silicon_primary"),
        (silicon, lambda a, b: not a == b == "silicon_primary"),
        (metal, lambda a, b: a == b == "metal"),
    ]
    for index, (layers, keep) in enumerate(phases):
        if index == 2:
            # New ports go on empty cells, as the Port tool puts them, before the metal reaches them.
            for (x, y), cell in sorted(design.items()):
                if cell.get("port") and start.get((x, y), {}).get("port") != cell["port"]:
                    emit({"op": "set_port", "x": x, "y": y, "port": cell["port"]})
        for path, kind in strokes(edges(design, start, layers, keep)):
            if kind is None:
                emit({"op": "paint_metal", "steps": steps_of(path)})
            else:
                emit({"op": "paint_silicon", "kind": kind, "steps": steps_of(path)})
    for (x, y), cell in sorted(design.items()):
        bridge = cell.get("metal_overlay")
        if bridge is not None and start.get((x, y), {}).get("metal_overlay") is None:
            emit({"op": "paint_metal_bridge", "steps": [{"x": x, "y": y, "connections": bridge["connections"]}]})
    for path, _ in strokes(edges(design, start, metal, lambda a, b: not a == b == "metal")):
        emit({"op": "paint_metal", "steps": steps_of(path)})
    for (x, y), cell in sorted(design.items()):
        if cell.get("via") and not start.get((x, y), {}).get("via"):
            emit({"op": "place_via", "x": x, "y": y})
    # Cells alone, with no link to paint (a lone dot of metal or silicon).
    painted = {(s["x"], s["y"]) for line in lines for e in json.loads(line[5:]) for s in e.get("steps", [])}
    for (x, y), cell in sorted(design.items()):
        if (x, y) in start or (x, y) in painted:
            continue
        for name in silicon:
            if cell.get(name) and not cell[name].get("connections"):
                emit({"op": "paint_silicon", "kind": cell[name]["kind"],
                      "steps": [{"x": x, "y": y, "connections": []}]})
        if cell.get("metal") and not cell["metal"].get("connections"):
            emit({"op": "paint_metal", "steps": [{"x": x, "y": y, "connections": []}]})
    print("\n".join(lines))


if __name__ == "__main__":
    main()
