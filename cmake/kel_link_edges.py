#!/usr/bin/env python3
"""Checks the built libraries' archives against their declared dependencies.

Every symbol that a library's objects leave undefined and that some library of the project
defines must be defined in the library itself or in one of its declared dependencies (directly or
through them). A symbol no library defines (the C++ runtime, SDL, Boost, ...) is not ours to check.

Inline functions, templates and vtables are emitted into every archive that uses them (weak and
unique definitions, nm's V, W and u): a use is fine when any archive within reach defines the
symbol, weakly or not, and only a definition out of reach is blamed. When no archive within reach
defines it, the strong definers are blamed, or every weak one when there is no strong one.

Input: the graph the configuration writes (kel_libraries.txt, one library a line: name, folders,
archive, declared dependencies; tab-separated). Edges named with --known FROM>TO are reported as
warnings and do not fail the check.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
from collections import defaultdict

# nm's letters for definitions that the linker takes as the one definition, and for those that
# several objects may carry (the linker keeps one).
STRONG = set("TDBRSGCi")
WEAK = set("VWu")
EXAMPLES = 5

NM_LINE = re.compile(r"^(?P<archive>.*?)\[(?P<member>[^\]]*)\]: (?P<symbol>\S+) (?P<kind>\S)")


class Archive:
    """The external symbols of one archive."""

    def __init__(self):
        self.undefined = {}  # symbol -> first member that uses it
        self.strong = set()
        self.weak = set()

    def defines(self, symbol):
        return symbol in self.strong or symbol in self.weak


def parse_nm(text):
    """Reads the output of `nm -P -A -g ARCHIVE`."""
    archive = Archive()
    for line in text.splitlines():
        m = NM_LINE.match(line)
        if not m:
            continue
        symbol, kind = m.group("symbol"), m.group("kind")
        if kind == "U":
            archive.undefined.setdefault(symbol, m.group("member"))
        elif kind in STRONG:
            archive.strong.add(symbol)
        elif kind in WEAK:
            archive.weak.add(symbol)
        # v and w: weak references, which need no definition.
    return archive


def read_graph(path):
    """Returns {name: (folders, archive, [declared dependencies])} in the file's order."""
    libs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 4:
                raise ValueError(f"{path}: not name, folders, archive, dependencies: {line!r}")
            name, folders, archive, deps = fields
            libs[name] = (folders, archive, deps.split())
    return libs


def closures(declared):
    """Each library's declared dependencies, directly and through them."""
    result = {}
    for lib in declared:
        seen = set()
        todo = list(declared[lib])
        while todo:
            d = todo.pop()
            if d in seen or d not in declared:
                continue
            seen.add(d)
            todo.extend(declared[d])
        result[lib] = seen
    return result


def upward_uses(archives, reach):
    """{(user, definer): [(symbol, member), ...]} for every symbol a library uses that no archive
    within its reach (itself and reach[user]) defines but some other archive does."""
    strong = defaultdict(set)
    weak = defaultdict(set)
    for lib, archive in archives.items():
        for s in archive.strong:
            strong[s].add(lib)
        for s in archive.weak:
            weak[s].add(lib)
    uses = defaultdict(list)
    for user, archive in archives.items():
        within = reach[user] | {user}
        for symbol, member in sorted(archive.undefined.items()):
            definers = strong.get(symbol, set()) | weak.get(symbol, set())
            if not definers or definers & within:
                continue
            for definer in sorted(strong.get(symbol) or definers):
                uses[(user, definer)].append((symbol, member))
    return uses


def run_nm(nm, path):
    out = subprocess.run([nm, "-P", "-A", "-g", path], check=True, capture_output=True, text=True)
    return parse_nm(out.stdout)


def demangle(cxxfilt, symbols):
    if not cxxfilt or not symbols:
        return {s: s for s in symbols}
    try:
        out = subprocess.run([cxxfilt], input="\n".join(symbols) + "\n", check=True,
                             capture_output=True, text=True).stdout.splitlines()
    except (OSError, subprocess.CalledProcessError):
        return {s: s for s in symbols}
    if len(out) != len(symbols):
        return {s: s for s in symbols}
    return dict(zip(symbols, out))


def count(found):
    return "1 symbol" if len(found) == 1 else f"{len(found)} symbols"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("graph", help="kel_libraries.txt written by the configuration")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--cxxfilt", default="")
    parser.add_argument("--known", action="append", default=[], metavar="FROM>TO",
                        help="an upward edge being removed: reported, not failed")
    args = parser.parse_args(argv)

    libs = read_graph(args.graph)
    missing = [a for (_, a, _) in libs.values() if not os.path.isfile(a)]
    if missing:
        print("library_link_edges: these archives are not built yet (build the default target first):")
        for a in missing:
            print(f"  {a}")
        return 2
    known = set()
    for k in args.known:
        user, sep, definer = k.partition(">")
        if not sep or user not in libs or definer not in libs:
            print(f"library_link_edges: --known {k!r} is not FROM>TO between two libraries")
            return 2
        known.add((user, definer))

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        jobs = {lib: pool.submit(run_nm, args.nm, archive) for lib, (_, archive, _) in libs.items()}
        archives = {lib: job.result() for lib, job in jobs.items()}

    reach = closures({lib: deps for lib, (_, _, deps) in libs.items()})
    uses = upward_uses(archives, reach)

    shown = sorted({s for found in uses.values() for s, _ in found[:EXAMPLES]})
    names = demangle(args.cxxfilt, shown)
    failed = []
    for (user, definer), found in sorted(uses.items()):
        edge = (user, definer)
        if edge in known:
            head = (f"warning: {user} -> {definer} (known upward edge, being removed): "
                    f"{user} uses {count(found)} defined in {definer}")
        else:
            failed.append(edge)
            head = (f"{user} -> {definer}: {user} uses {count(found)} defined in {definer} and "
                    "in none of its declared dependencies")
        print(head)
        for symbol, member in found[:EXAMPLES]:
            print(f"    {names[symbol]}    (used in {member})")
        if len(found) > EXAMPLES:
            print(f"    ... and {len(found) - EXAMPLES} more")
    for user, definer in sorted(known - set(uses)):
        print(f"note: known upward edge {user} -> {definer}: no symbol used")

    if failed:
        print(f"library_link_edges: {len(failed)} upward edges: " +
              ", ".join(f"{u} -> {d}" for u, d in failed))
        return 1
    print(f"library_link_edges: the {len(libs)} libraries use only symbols of their declared "
          "dependencies" + (" and the known edges" if uses else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
