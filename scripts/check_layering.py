#!/usr/bin/env python3
"""Checks the build's layering from the CMake targets and the include graph.

    scripts/check_layering.py BUILD_DIR
    scripts/check_layering.py --configure CMAKE GENERATOR SOURCE_DIR SCRATCH_DIR

BUILD_DIR is a build tree configured with CMake's file API query for the code model
(.cmake/api/v1/query/codemodel-v2); with --configure the script puts the query in
SCRATCH_DIR and configures SOURCE_DIR there with CMAKE and GENERATOR first. Two rules:

1. No source file is compiled into two targets.
2. A library's sources and headers include only headers of their own folder and of the
   folders of the libraries it links, directly or not, and never another folder's
   private (src/) headers. A folder is where a target's sources live up to their src/
   or tests/ directory: sim-core, sim-vocabulary, sim-tutorial, sim-render and each
   shell target's folder under sim-shell/.

Prints every violation and exits 1 when there is one, 0 otherwise.
"""

import json
import os
import re
import subprocess
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".cpp", ".h"}
# Programs and tests sit on top of everything and may reach what they test.
TOP_FOLDERS = {"bench", "fuzz"}


def load_code_model(build: Path):
    reply = build / ".cmake" / "api" / "v1" / "reply"
    indexes = sorted(reply.glob("index-*.json"))
    if not indexes:
        sys.exit(f"check_layering: no CMake file API reply in {reply}; configure the build first")
    index = json.loads(indexes[-1].read_text())
    codemodel = next(r for r in index["objects"] if r["kind"] == "codemodel")
    model = json.loads((reply / codemodel["jsonFile"]).read_text())
    source_dir = Path(model["paths"]["source"])
    configuration = model["configurations"][0]
    targets = {}
    for entry in configuration["targets"]:
        targets[entry["id"]] = json.loads((reply / entry["jsonFile"]).read_text())
    return source_dir, targets


def folder_of(path: str):
    """The folder a source path belongs to, or None outside the project's folders."""
    parts = Path(path).parts
    for i, part in enumerate(parts):
        if part in ("src", "tests", "include"):
            return "/".join(parts[:i]) if i else None
    return parts[0] if parts else None


def is_test_path(path: str) -> bool:
    return "tests" in Path(path).parts or Path(path).parts[0] in TOP_FOLDERS


def compiled_sources(target):
    for source in target.get("sources", []):
        if "compileGroupIndex" in source and not source.get("isGenerated", False):
            yield source["path"]


def configure(cmake: str, generator: str, source: Path, scratch: Path) -> Path:
    query = scratch / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True, exist_ok=True)
    (query / "codemodel-v2").write_text("")
    # Argument vector, no shell; the fuzzers need clang and add no library.
    run = subprocess.run([cmake, "-S", str(source), "-B", str(scratch), "-G", generator, "-DKELVARI_BUILD_FUZZERS=OFF"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
    if run.returncode != 0:
        sys.exit(f"check_layering: configuring {source} failed:\n{run.stdout}")
    return scratch


def main() -> int:
    if len(sys.argv) == 6 and sys.argv[1] == "--configure":
        build = configure(sys.argv[2], sys.argv[3], Path(sys.argv[4]), Path(sys.argv[5]))
    elif len(sys.argv) == 2:
        build = Path(sys.argv[1])
    else:
        sys.exit(__doc__)
    source_dir, targets = load_code_model(build)
    problems = []

    # Rule 1.
    owners = {}
    for target in targets.values():
        for path in compiled_sources(target):
            owners.setdefault(path, []).append(target["name"])
    for path, names in sorted(owners.items()):
        if len(names) > 1:
            problems.append(f"{path} is compiled into {len(names)} targets: {', '.join(sorted(names))}")

    # The folders each library target lives in and depends on, transitively.
    folder_of_target = {}
    for target_id, target in targets.items():
        folders = {folder_of(p) for p in compiled_sources(target)} - {None}
        if len(folders) == 1:
            folder_of_target[target_id] = folders.pop()

    def closure(target_id, seen):
        for dependency in targets[target_id].get("dependencies", []):
            if dependency["id"] not in seen:
                seen.add(dependency["id"])
                closure(dependency["id"], seen)
        return seen

    allowed = {}
    for target_id, target in targets.items():
        folder = folder_of_target.get(target_id)
        if folder is None or target["type"] not in ("STATIC_LIBRARY", "SHARED_LIBRARY", "EXECUTABLE"):
            continue
        if all(is_test_path(p) for p in compiled_sources(target)):
            continue
        reach = allowed.setdefault(folder, {folder})
        for dependency in closure(target_id, set()):
            if dependency in folder_of_target:
                reach.add(folder_of_target[dependency])

    # Where each folder's public and private headers are.
    def owner_of(include: str, including_folder: str):
        """(folder, private) of the header an include names, or None when it is not ours."""
        own_private = source_dir / including_folder / "src" / include
        if own_private.is_file():
            return including_folder, False
        for folder in allowed:
            if (source_dir / folder / "include" / include).is_file():
                return folder, False
        for folder in allowed:
            if (source_dir / folder / "src" / include).is_file():
                return folder, True
        return None

    # Rule 2.
    for folder, reach in sorted(allowed.items()):
        for directory in ("include", "src"):
            root = source_dir / folder / directory
            if not root.is_dir():
                continue
            for file in sorted(root.rglob("*")):
                if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
                    continue
                text = file.read_text(errors="replace")
                for include in INCLUDE.findall(text):
                    owner = owner_of(include, folder)
                    if owner is None or owner[0] == folder:
                        continue
                    where = os.path.relpath(file, source_dir)
                    if owner[1]:
                        problems.append(f"{where} includes \"{include}\", a private header of {owner[0]}")
                    elif owner[0] not in reach:
                        problems.append(f"{where} includes \"{include}\" of {owner[0]}, which {folder} does not link")

    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layering: {len(problems)} layering problem(s)")
        return 1
    print(f"check_layering: {len(allowed)} folders, {len(owners)} sources: layering holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
