#!/usr/bin/env python3
"""The unreached functions of the tree's own code, from an analysis build made by scripts/dead_code.

Usage: dead_code.py <build dir>

Every link of that build left <output>.gclog beside its output: the objects it loaded and the
code sections it dropped. A global function is reached when some linked program or library
still holds it (a library's export only when some binary calls it through its symbol table, or
when the library is one loaded at run time, whose exports are its entries); a file-local one
when some link that loaded its object kept its section. Prints the rest, grouped by source
file, and the source files whose object no link loaded. Exits 0 either way.
"""
import json
import os
import re
import subprocess
import sys
from collections import defaultdict

OURS = ("ostrand/", "engine/", "host/", "tools/zuno_sim/", "tolvex_barcodeModule/", "tests/support/")
# Instantiations of other libraries' templates (with our types or lambdas) are not ours to
# remove: told by the outermost scope of the mangled name.
FOREIGN = re.compile(r"^(?:std|__gnu_cxx|__cxxabiv1|Q[A-Z].*|Qt[A-Z].*|q[A-Z_a-z]*|nlohmann|QCoro|testing|benchmark|"
                     r"httplib|ZXing|simdjson|fmt)$")
STD = ("St", "Sa", "Sb", "Ss", "Si", "So", "Sd")


def outer_scope(mangled, demangled):
    """The first name of a symbol: its namespace, class or (free) function; for a free
    operator, that of its first parameter's type."""
    m = mangled
    while m.startswith("_ZZ"):  # an entity local to a function: the function's own name
        m = "_Z" + m[3:]
    m = re.sub(r"^_Z(?:TV|TI|TS|Th\w*?_|Tv\w*?_|GV)?", "", m)
    if m.startswith("N"):
        m = re.sub(r"^N[rVKOR]*", "", m)
    m = re.sub(r"^L", "", m)
    if m.startswith(STD):
        return "std"
    found = re.match(r"(\d+)", m)
    if not found:
        operand = re.search(r"^[^(]*operator[^(]*\((?:const )?([A-Za-z_]\w*)", demangled)
        return operand.group(1) if operand else ""
    start = found.end()
    return m[start:start + int(found.group(1))]


REMOVED = re.compile(r"removing unused section '(\.text\.[^']*)' in file '([^']*)'")
MEMBER = re.compile(r"^\(([^)]*)\)(.*)$")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True, text=True).stdout
    return dict(zip(names, out.splitlines()))


def main():
    build = os.path.abspath(sys.argv[1])
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    sources = {}  # object (relative to the build) -> source (relative to the tree or the build)
    for c in commands:
        out = c.get("output") or re.search(r" -o (\S+)", c["command"]).group(1)
        if out.startswith(OURS):
            path = os.path.normpath(os.path.join(c["directory"], c["file"]))
            sources[out] = os.path.relpath(path, root) if path.startswith(root + os.sep) else path
    by_member = defaultdict(list)  # (target, member file name) -> objects
    for obj in sources:
        m = re.search(r"CMakeFiles/([^/]+)\.dir/", obj)
        if m:
            by_member[(m.group(1), os.path.basename(obj))].append(obj)

    def objects_of(entry):
        m = MEMBER.match(entry)
        if not m:
            return [entry]
        target = re.sub(r"^lib|\.a$", "", os.path.basename(m.group(1)))
        return by_member.get((target, m.group(2)), [])

    # Our functions: object -> [(section, name, is_local)].
    functions = defaultdict(list)
    for obj in sources:
        for line in run("objdump", "-t", os.path.join(build, obj)).splitlines():
            if len(line) < 26 or line[24] != " " or "F" not in line[17:24]:
                continue
            section, _, rest = line[25:].partition("\t")
            if not section.startswith(".text"):
                continue
            name = rest.split()[-1]
            functions[obj].append((section, name, line[17] == "l"))

    loaded_by = defaultdict(set)  # object -> links that loaded it
    removed = defaultdict(set)  # link -> {(object, section)}
    held = set()  # names some linked output holds for a caller of its own
    held_exported = set()  # names only a library's export table may hold
    needed = set()  # libraries some output links against
    library_exports = {}  # library file name -> what it exports
    imported = set()  # names some output imports
    links = []
    for dirpath, _, files in os.walk(build):
        for f in files:
            if f.endswith(".gclog"):
                links.append(os.path.join(dirpath, f[: -len(".gclog")]))
    for link in links:
        if not os.path.exists(link):
            continue
        with open(link + ".gclog", errors="replace") as f:
            for line in f:
                line = line.rstrip("\n")
                m = REMOVED.search(line)
                if m:
                    for obj in objects_of(m.group(2)):
                        removed[link].add((obj, m.group(1)))
                elif not line.startswith("/"):
                    for obj in objects_of(line):
                        loaded_by[obj].add(link)
        dynamic = run("nm", "-D", "-P", link).splitlines()
        for line in dynamic:
            parts = line.split()
            if len(parts) >= 2 and parts[1] in "Uw":
                imported.add(parts[0])
        exports = {p.split()[0] for p in dynamic if len(p.split()) >= 2 and p.split()[1] in "TW"}
        # What the output calls through its own symbol table (a library's calls to its own
        # exports included) counts as imported too.
        for line in run("objdump", "-R", link).splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1].startswith("R_"):
                imported.add(parts[2].split("+")[0].split("@")[0])
        needed.update(re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", run("readelf", "-dW", link)))
        if ".so" in os.path.basename(link):
            library_exports[os.path.basename(link)] = exports
        for line in run("nm", "--defined-only", "-P", link).splitlines():
            parts = line.split()
            if len(parts) >= 2 and parts[1] in "TtWw":
                (held_exported if parts[0] in exports else held).add(parts[0])
    # A library no other output links against is loaded at run time: its exports are its roots.
    for library, exports in library_exports.items():
        if library not in needed:
            imported |= exports
    held |= held_exported & imported

    dead = defaultdict(list)
    unloaded = []
    for obj, funcs in sorted(functions.items()):
        if not loaded_by.get(obj):
            unloaded.append(sources[obj])
        # A section is reached when any of its names is (a constructor's two names share one).
        sections = defaultdict(list)
        for section, name, local in funcs:
            sections[(section, local)].append(name)
        for (section, local), names in sections.items():
            if local:
                live = any((obj, section) not in removed[link] for link in loaded_by.get(obj, ()))
            else:
                live = any(name in held for name in names)
            if not live:
                dead[sources[obj]].extend(names)

    names = demangle(sorted({n for ns in dead.values() for n in ns}))
    shown = 0
    for source in sorted(dead):
        ours = sorted({names[n] for n in dead[source] if not FOREIGN.match(outer_scope(n, names[n]))})
        if not ours:
            continue
        print(source)
        for n in ours:
            print("    " + n)
            shown += 1
    if unloaded:
        print("\nSources no link loads:")
        for s in sorted(set(unloaded)):
            print("    " + s)
    print(f"\n{shown} unreached functions in {len(links)} links")


if __name__ == "__main__":
    main()
