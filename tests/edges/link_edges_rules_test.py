"""Which symbol uses the link check blames (cmake/kel_link_edges.py), on hand-made archives: the
cases of weak and unique definitions that a fixture built by the compiler cannot plant at will."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written into the sources
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "cmake"))
import kel_link_edges as edges  # noqa: E402

NM_OUTPUT = """\
libuser.a[User.cpp.o]: _Z4callv U
libuser.a[User.cpp.o]: _Z7weakrefv w
libuser.a[User.cpp.o]: _Z4userv T 0 10
libuser.a[User.cpp.o]: _ZTV7Counter V 0 18
libuser.a[User.cpp.o]: _Z5twiceIiET_S0_ W 0 8
libuser.a[User.cpp.o]: _ZZ4userE5local u 0 4
libuser.a[User.cpp.o]: _Z6selectv i 20 8
libuser.a[Other.cpp.o]: _Z4callv U
libuser.a[Other.cpp.o]: printf U
"""


def archive(undefined=(), strong=(), weak=()):
    a = edges.Archive()
    a.undefined = {s: "Use.cpp.o" for s in undefined}
    a.strong = set(strong)
    a.weak = set(weak)
    return a


class ParseNm(unittest.TestCase):
    def test_kinds(self):
        a = edges.parse_nm(NM_OUTPUT)
        self.assertEqual(a.undefined, {"_Z4callv": "User.cpp.o", "printf": "Other.cpp.o"})
        self.assertEqual(a.strong, {"_Z4userv", "_Z6selectv"})
        self.assertEqual(a.weak, {"_ZTV7Counter", "_Z5twiceIiET_S0_", "_ZZ4userE5local"})


class UpwardUses(unittest.TestCase):
    # low sits on base; high on low; side on base, beside low.
    REACH = {"base": set(), "low": {"base"}, "side": {"base"}, "high": {"low", "base"}}

    CASES = [
        # (what, the archives {name: (undefined, strong, weak)}, blamed edges)
        ("strong definition in a higher library",
         {"low": (["f"], [], []), "high": ([], ["f"], [])}, {("low", "high")}),
        ("strong definition beside, outside the declared dependencies",
         {"low": (["f"], [], []), "side": ([], ["f"], [])}, {("low", "side")}),
        ("strong definition in a dependency of a dependency",
         {"high": (["f"], [], []), "base": ([], ["f"], [])}, set()),
        ("defined by another object of the library itself",
         {"low": (["f"], ["f"], []), "high": ([], ["f"], [])}, set()),
        ("weak copies above and in a dependency: the dependency's copy serves",
         {"low": (["f"], [], []), "high": ([], [], ["f"]), "base": ([], [], ["f"])}, set()),
        ("weak copy in the library itself, strong definition above",
         {"low": (["f"], [], ["f"]), "high": ([], ["f"], [])}, set()),
        ("weak copy in a dependency, strong definition above",
         {"low": (["f"], [], []), "base": ([], [], ["f"]), "high": ([], ["f"], [])}, set()),
        ("only weak copies, all out of reach: each is blamed",
         {"low": (["f"], [], []), "high": ([], [], ["f"]), "side": ([], [], ["f"])},
         {("low", "high"), ("low", "side")}),
        ("strong and weak definitions out of reach: the strong one is blamed",
         {"low": (["f"], [], []), "high": ([], ["f"], []), "side": ([], [], ["f"])},
         {("low", "high")}),
        ("defined in no library (runtime, third party)",
         {"low": (["printf"], [], []), "high": ([], ["f"], [])}, set()),
    ]

    def test_cases(self):
        for what, tables, blamed in self.CASES:
            with self.subTest(what):
                archives = {name: archive() for name in self.REACH}
                for name, (undefined, strong, weak) in tables.items():
                    archives[name] = archive(undefined, strong, weak)
                uses = edges.upward_uses(archives, self.REACH)
                self.assertEqual(set(uses), blamed)

    def test_reach_follows_declared_dependencies(self):
        reach = edges.closures({"base": [], "low": ["base"], "high": ["low"], "side": ["base"]})
        self.assertEqual(reach["high"], {"low", "base"})
        self.assertEqual(reach["side"], {"base"})


if __name__ == "__main__":
    unittest.main()
