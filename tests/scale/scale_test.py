#!/usr/bin/env python3
"""spectrum-scale: factors against values worked by hand on tables whose
ratios to the target are known, the fit against its closed form, the
rounding up, the factor limits, refusals that write nothing, the scaled
tables.

usage: scale_test.py PATH/TO/tools [PATH/TO/rspec-rotd]
"""

import math
import os
import re
import subprocess
import sys
import tempfile
import unittest
from decimal import Decimal

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../tools")
ROTD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
TOOLS = os.path.abspath(TOOLS)
PROG = os.path.join(TOOLS, "spectrum-scale")
EXAMPLES = os.path.join(TOOLS, os.pardir, "examples")

# The target: 100 at 0 s, 200 from 0.2 s to 1 s, 100 at 2 s; read between
# its rows it is 150 at 0.1 s and at 1.5 s.
TARGET = ("period(s), Sa horizontal (gal), Sa vertical (gal), in code range\n"
          "0, 100, , 1\n0.2, 200, , 1\n1, 200, , 1\n2, 100, , 1\n")
PERIODS = (0, 0.1, 0.2, 0.5, 1, 1.5, 2)
AT = dict(zip(PERIODS + (3,), (100, 150, 200, 200, 200, 150, 100, 100)))
COLUMNS = ("h1", "h2", "v", "gm", "rotd0", "rotd50", "rotd100")
# Each column's ratio to the target, one number for every period or one per
# period.  Over the range 0.1 s to 1.5 s: rotd100 is 0.8 and 0.6 at 0.5 s,
# 1 and 1.2 elsewhere; rotd50 0.8 for both but 0.4 for b at 1.5 s; at 0 s
# rotd50 is 0.5 and 0.7.
RATIOS = {
    "a": dict(h1=1, h2=0.5, v=0.3, gm=0.7, rotd0=0.4, rotd50=(0.5,) + (0.8,) * 6,
              rotd100=(1.1, 1, 1, 0.8, 1, 1, 1)),
    "b": dict(h1=0.6, h2=0.8, v=0.3, gm=0.7, rotd0=0.4,
              rotd50=(0.7, 0.8, 0.8, 0.8, 0.8, 0.4, 0.8), rotd100=(0.9, 1.2, 1.2, 0.6, 1.2, 1.2, 1.2)),
}


def shortest(x):
    t = repr(float(x))
    return t[:-2] if t.endswith(".0") else t


def rotd_text(ratios, quantity="psa", unit="gal", dampings=(0.05,), periods=PERIODS):
    lines = ["damping,period(s)," + ",".join("%s_%s(%s)" % (quantity, c, unit) for c in COLUMNS)]
    for d in dampings:
        for k, t in enumerate(periods):
            # The products worked in decimals: 150 * 0.4 is 60, not 60.000000000000014.
            values = [Decimal(AT[t]) * Decimal(repr(r[k] if isinstance(r, tuple) else r))
                      for r in (ratios[c] for c in COLUMNS)]
            lines.append(",".join([shortest(d), shortest(t)] + [shortest(v) for v in values]))
    return "\n".join(lines) + "\n"


def with_cell(ratios, period, column, word, dampings=(0.05,)):
    """The table of RATIOS with WORD in one cell at damping 0.05."""
    lines = rotd_text(ratios, dampings=dampings).split("\n")
    for k, line in enumerate(lines):
        fields = line.split(",")
        if fields[:2] == ["0.05", shortest(period)]:
            fields[2 + COLUMNS.index(column)] = word
            lines[k] = ",".join(fields)
    return "\n".join(lines)


class Scale(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.target = self.write("target.csv", TARGET)
        self.a = self.write("a.rotd.csv", rotd_text(RATIOS["a"]))
        self.b = self.write("b.rotd.csv", rotd_text(RATIOS["b"]))

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def run_tool(self, *args, tables=None):
        return subprocess.run([PROG, "--target", self.target, "--range", "0.1,1.5", *args,
                               *(tables or (self.a, self.b))], capture_output=True, text=True,
                              cwd=self.dir.name)

    def test_factors_worked_by_hand(self):
        # (arguments, (fit, suite, final) of a and b, smallest ratio and its period)
        cases = [
            # Mean ratio 0.7 at 0.5 s binds: 0.9 / 0.7 = 1.2857142..., printed up.
            ((), [("1.00000", "1.28572", "1.28572")] * 2, (0.900004, "0.5")),
            # The same, the range's ends included.
            (("--range", "0.5,1"), [("1.00000", "1.28572", "1.28572")] * 2, (0.900004, "0.5")),
            # Mean 0.6 at 1.5 s, where the target is read between its rows:
            # 0.9 / 0.6 = 1.5 exactly, and the floor is met exactly.
            (("--measure", "rotd50"), [("1.00000", "1.50000", "1.50000")] * 2, (0.9, "1.5")),
            # 1.23 / 0.6 = 2.05 exactly, but (2.05 * 120 + 2.05 * 60) / 2 / 150
            # falls below 1.23 in doubles: one more in the last digit.
            (("--measure", "rotd50", "--fraction", "1.23"), [("1.00000", "2.05001", "2.05001")] * 2,
             (1.230006, "1.5")),
            # At 0 s the mean 60 must reach 100: 100 / 60 binds over 1.5.
            (("--measure", "rotd50", "--pga"), [("1.00000", "1.66667", "1.66667")] * 2,
             (1.000002, "1.5")),
            # The ratios below are the same at every period (None: no period
            # to name).  0.9 / ((0.5 + 0.8) / 2) = 1.3846154.
            (("--measure", "h2"), [("1.00000", "1.38462", "1.38462")] * 2, (0.900003, None)),
            # sqrt(1 + 0.25) and sqrt(0.36 + 0.64): 0.9 / 1.0590170 = 0.8498447.
            (("--measure", "srss"), [("1.00000", "0.849845", "0.849845")] * 2, (0.9, None)),
            # Four spectra, 1, 0.5, 0.6, 0.8: 0.9 / 0.725 = 1.2413793.
            (("--measure", "both"), [("1.00000", "1.24138", "1.24138")] * 2, (0.9, None)),
            # Fits 1.25^(1/5) and ((5/6)^4 (5/3))^(1/5); then 0.9 over the mean
            # at 0.5 s, (1.04564 * 0.8 + 0.957249 * 0.6) / 2: 1.2758163.
            (("--fit", "each"), [("1.04564", "1.27582", "1.33405"),
                                 ("0.957249", "1.27582", "1.22128")], (0.900004, "0.5")),
            # Fits sqrt(2) and 1 / sqrt(0.48); the mean
            # (1.41421 * 1.5 + 1.44338 * 1.4) / 4 = 1.0355118: 0.8691355.
            (("--measure", "both", "--fit", "each"), [("1.41421", "0.869136", "1.22915"),
                                                      ("1.44338", "0.869136", "1.25450")],
             (0.9000063, None)),
        ]
        for args, factors, (least, at) in cases:
            done = self.run_tool(*args)
            self.assertEqual(done.returncode, 0, (args, done.stderr))
            self.assertRegex(done.stderr, r"\Aspectrum-scale: measure [^\n]*no claim of "
                             r"compliance[^\n]*\n\Z")
            head, periods = done.stdout.split("\n\n")
            self.assertEqual(head.split("\n"), ["record,fit_factor,suite_factor,final_factor"] + [
                "%s,%s" % (p, ",".join(f)) for p, f in zip((self.a, self.b), factors)], args)
            lines = periods.rstrip("\n").split("\n")
            self.assertEqual(lines[0], "period(s),scaled_mean,target,ratio")
            *rows, last = [line.split(",") for line in lines[1:]]
            self.assertEqual(last[::2], ["smallest", "at"])
            self.assertAlmostEqual(float(last[1]), least, delta=1e-6, msg=args)
            self.assertEqual(last[3], at or last[3], args)
            inside = ["0.5", "1"] if "--range" in args else ["0.1", "0.2", "0.5", "1", "1.5"]
            self.assertEqual([r[0] for r in rows], ["0"] * ("--pga" in args) + inside, args)
            self.period_lines(args, rows, factors)

    def period_lines(self, args, rows, factors):
        """Each period's ratio is the mean of the printed final factors times
        the measure's ratios to the target, worked in decimals."""
        measure = args[args.index("--measure") + 1] if "--measure" in args else "rotd100"
        for row in rows:
            k = PERIODS.index(float(row[0]))
            parts = []
            for name, f in zip("ab", factors):
                r = {c: Decimal(repr(float(v[k] if isinstance(v, tuple) else v)))
                     for c, v in RATIOS[name].items()}
                parts += [Decimal(f[2]) * x for x in {
                    "both": [r["h1"], r["h2"]],
                    "srss": [(r["h1"] ** 2 + r["h2"] ** 2).sqrt()]}.get(measure, [r.get(measure)])]
            self.assertAlmostEqual(float(row[3]), float(sum(parts) / len(parts)), delta=1e-12,
                                   msg=(args, row))

    def test_fit_factor_is_the_closed_form(self):
        # A record at c times the target throughout fits by 1/c, whatever the
        # others; one at 2, 0.5, 4, 0.25 and 1 times it by 1; one at twice it
        # at one of the five periods by 2^(-1/5).
        for ratio, want in ((2.5, "0.400000"), (0.3, "3.33333"),
                            ((1, 2, 0.5, 4, 0.25, 1, 1), "1.00000"),
                            ((1, 1, 1, 2, 1, 1, 1), "0.870551")):
            r = dict(RATIOS["a"], rotd100=ratio if isinstance(ratio, tuple) else (ratio,) * 7)
            table = self.write("c.rotd.csv", rotd_text(r))
            done = self.run_tool("--fit", "each", tables=(table, self.b))
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout.split("\n")[1].split(",")[1], want, ratio)

    def test_factor_limits(self):
        # The finals with --fit each are 1.33405 (a) and 1.22128 (b).
        for limits, names, status in ((("--max-factor", "1.3"), ["a"], 1),
                                      (("--min-factor", "1.25"), ["b"], 1),
                                      (("--min-factor", "1.4", "--max-factor", "1.5"), ["a", "b"], 1),
                                      (("--min-factor", "1.2", "--max-factor", "1.34"), [], 0)):
            done = self.run_tool("--fit", "each", *limits)
            self.assertEqual(done.returncode, status, limits)
            self.assertIn("record,fit_factor", done.stdout)
            said = done.stderr.split("\n")[-2] if status else ""
            for name in "ab":
                self.assertEqual("%s.rotd.csv" % name in said, name in names, (limits, said))

    def test_refusals_write_nothing(self):
        t, b = self.write, self.b
        cases = [
            ((), [t("sa.rotd.csv", rotd_text(RATIOS["a"], "sa")), b], 2, "holds sa"),
            ((), [t("g.rotd.csv", rotd_text(RATIOS["a"], unit="g")), b], 2, "different units"),
            (("--target", t("tg.csv", TARGET.replace("(gal)", "(g)"))), [b], 2,
             "the target is in g, "),
            (("--range", "0.05,1"), [b], 2, "b.rotd.csv does not cover the range"),
            (("--range", "0.1,3"), [t("long.rotd.csv", rotd_text(RATIOS["a"], periods=(0, 0.1, 3)))],
             2, "the target does not cover"),
            ((), [t("short.rotd.csv", rotd_text(RATIOS["a"], periods=(0, 0.1, 0.5, 1.5))), b], 2,
             "not have the same periods"),
            ((), [t("two.rotd.csv", rotd_text(RATIOS["a"], dampings=(0.02, 0.05))), b], 2,
             "--damping chooses"),
            (("--damping", "0.02"), [b], 2, "no rows at damping 0.02"),
            (("--pga", "--range", "0.2,1.5", "--target", t("t0.csv", TARGET.replace("0, 100, , 1\n", ""))),
             [b], 2, "no row at period 0"),
            (("--fraction", "1_0"), [b], 2, "--fraction needs a number"),
            (("--damping", "5"), [b], 2, "0.05 for 5 %"),
            ((), [t("bad.rotd.csv", with_cell(RATIOS["a"], 0.5, "v", "1_0")), b], 1,
             "'1_0' is not a number"),
            ((), [t("nan.rotd.csv", with_cell(RATIOS["a"], 0.5, "rotd100", "nan")), b], 1,
             "rotd100 at 0.5 s is missing"),
            (("-o", b), [b], 2, "is the input"),
        ]
        for args, tables, status, message in cases:
            out = os.path.join(self.dir.name, "out")
            done = self.run_tool("-o", out + ".csv", "--scaled", out, *args, tables=tables)
            self.assertEqual((done.returncode, done.stdout), (status, ""), (args, done.stderr))
            self.assertRegex(done.stderr, r"\Aspectrum-scale: [^\n]*%s[^\n]*\n\Z"
                             % re.escape(message), args)
            self.assertFalse(os.path.lexists(out + ".csv") or os.path.lexists(out), args)
        # A full disk: one line, status 2, and no statement of a done work.
        with open("/dev/full", "w") as full:
            done = subprocess.run([PROG, "--target", self.target, "--range", "0.1,1.5", self.a],
                                  stdout=full, stderr=subprocess.PIPE, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertRegex(done.stderr, r"\Aspectrum-scale: [^\n]*No space left on device\n\Z")

    def test_scaled_tables(self):
        a = self.write("a.rotd.csv", with_cell(RATIOS["a"], 2, "v", "nan", dampings=(0.02, 0.05)))
        done = self.run_tool("--damping", "0.05", "--fit", "each", "--scaled", "scaled", "-o",
                             "f.csv", tables=(a, self.b))
        self.assertEqual((done.returncode, done.stdout), (0, ""), done.stderr)
        with open(os.path.join(self.dir.name, "f.csv")) as f:
            finals = [line.split(",")[3] for line in f.read().split("\n")[1:3]]
        for table, final in zip((a, self.b), finals):
            name = os.path.basename(table).replace(".rotd.csv", ".scaled.rotd.csv")
            with open(os.path.join(self.dir.name, "scaled", name)) as f:
                got = f.read().split("\n")
            with open(table) as f:
                was = f.read().split("\n")
            self.assertEqual(got[0], was[0])
            self.assertEqual(len(got), len(was))
            for new, old in zip(got[1:-1], was[1:-1]):
                new, old = new.split(","), old.split(",")
                self.assertEqual(new[:2], old[:2])
                self.assertEqual(new[2:], [v if v == "nan" else shortest(float(v) * float(final))
                                           for v in old[2:]])
        # Tables of other dampings have no mean.
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "scaled", "mean.rotd.csv")))
        self.assertIn("no mean.rotd.csv", done.stderr)

    @unittest.skipIf(ROTD is None, "no rspec-rotd given")
    def test_bundled_records(self):
        """rspec-rotd's own tables of the two bundled records against
        design-spectrum's target: the scaled suite needs a suite factor of 1
        (less the rounding up)."""
        tables = []
        for name in ("loma_prieta", "quake"):
            tables.append(os.path.join(self.dir.name, name + ".rotd.csv"))
            done = subprocess.run([ROTD, "-o", tables[-1], os.path.join(EXAMPLES, name + ".dat")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
        subprocess.run([os.path.join(TOOLS, "design-spectrum"), "--asce7", "1.0,0.6,8", "-o",
                        "t.csv"], check=True, cwd=self.dir.name)
        self.target = os.path.join(self.dir.name, "t.csv")
        done = self.run_tool("--range", "0.2,2", "--fit", "each", "--scaled", "s", tables=tables)
        self.assertEqual(done.returncode, 0, done.stderr)
        # The scaled tables' mean, cell by cell.
        tables_of = [os.path.join(self.dir.name, "s", n) for n in
                     ("loma_prieta.scaled.rotd.csv", "quake.scaled.rotd.csv", "mean.rotd.csv")]
        x, y, mean = ([line.split(",") for line in open(t).read().split("\n")[1:-1]] for t in tables_of)
        self.assertEqual(len(mean), 112)
        for u, v, m in zip(x, y, mean):
            self.assertEqual(m[:2], u[:2])
            self.assertEqual(m[2:], [shortest((float(p) + float(q)) / 2) for p, q in zip(u[2:], v[2:])])
        # The records, an empty line, the 41 periods of the NGA list from 0.2 s to 2 s.
        self.assertEqual(done.stdout.count("\n"), 3 + 2 + 41 + 1)
        done = self.run_tool("--range", "0.2,2", tables=[
            os.path.join(self.dir.name, "s", n + ".scaled.rotd.csv") for n in ("loma_prieta", "quake")])
        self.assertEqual(done.returncode, 0, done.stderr)
        suite = float(done.stdout.split("\n")[1].split(",")[2])
        self.assertTrue(1 - 2e-5 < suite <= 1, suite)


if __name__ == "__main__":
    unittest.main()
