#!/usr/bin/env python3
"""spectrum-ratio: ratios of tables built with known ratios to their targets,
the smallest ratio and its period, the --fraction status, and refusals.

usage: ratio_test.py PATH/TO/tools
"""

import os
import tempfile
import unittest

from toolcase import check_refusals, tool
from rspec_tools.rspec_table import HEADER, PERIODS


def table_text(acc):
    """An rspec table whose three accelerations at period T are acc(T)."""
    rows = [HEADER]
    for t in PERIODS:
        fields = ["%8.4f" % t] + [f if isinstance(f, str) else "%8.2f" % f for f in acc(t)]
        rows.append(",".join(fields + ["    1.00"] * 6))
    return "\n".join(rows) + "\n"


class Ratio(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def sparse_target(self):
        # Horizontal 100 at 0.1 s and 200 at 1.1 s, so 90 + 100 T between
        # them; vertical 50 throughout.
        return self.write("sparse.csv", "period(s), Sa horizontal, Sa vertical, in code range\n"
                          "0.1, 100, 50, 1\n1.1, 200, 50, 1\n15, 200, 50, 0\n")

    def known_table(self):
        # acc 1 three times the target but 2.5 times at 0.45 s; acc 2 the
        # target but 0.8 of it at 0.55 s; acc 3 1.5 times the vertical, with
        # no value at 0.30 s.
        def acc(t):
            h = 90 + 100 * t
            return (h * (2.5 if t == 0.45 else 3), h * (0.8 if t == 0.55 else 1),
                    "********" if t == 0.3 else 75.0)
        return self.write("known.csv", table_text(acc))

    def test_known_ratios(self):
        done = tool("spectrum-ratio", self.known_table(), self.sparse_target(), "--range", "0.3,0.6")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr, "")
        self.assertEqual(done.stdout,
                         "period(s), acc 1 / horizontal, acc 2 / horizontal, acc 3 / vertical\n"
                         "  0.3000,  3.0000,  1.0000,\n"
                         "  0.3500,  3.0000,  1.0000,  1.5000\n"
                         "  0.4000,  3.0000,  1.0000,  1.5000\n"
                         "  0.4500,  2.5000,  1.0000,  1.5000\n"
                         "  0.5000,  3.0000,  1.0000,  1.5000\n"
                         "  0.5500,  3.0000,  0.8000,  1.5000\n"
                         "  0.6000,  3.0000,  1.0000,  1.5000\n"
                         "smallest,  2.5000,  0.8000,  1.5000\n"
                         "at period(s),  0.4500,  0.5500,  0.3500\n")

    def test_fraction_sets_the_status(self):
        table, target = self.known_table(), self.sparse_target()
        done = tool("spectrum-ratio", table, target, "--range", "0.3,0.6", "--fraction", "0.9")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr,
                         "spectrum-ratio: acc 2 / horizontal falls below 0.9: 0.8000 at 0.5500 s\n")
        self.assertIn("smallest,  2.5000,  0.8000,  1.5000\n", done.stdout)
        done = tool("spectrum-ratio", table, target, "--range", "0.3,0.6", "--fraction", "0.8")
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        # Outside the range the low ratio does not count.
        done = tool("spectrum-ratio", table, target, "--range", "0.6,1.1", "--fraction", "0.9")
        self.assertEqual((done.returncode, done.stderr), (0, ""))

    def test_against_design_targets(self):
        ec8 = self.write("ec8.csv", tool("design-spectrum", "--ec8", "1,C,0.15").stdout)
        values = {}
        with open(ec8) as f:
            lines = f.read().split("\n")[1:-1]
        for line in lines:
            p, h, v, _ = line.split(",")
            values[round(float(p), 2)] = (float(h), float(v))
        # 1.25, 0.75 and 2 times the target, rounded to the table's two
        # decimals: the smallest value, 2 x 15 gal at 2 s, is off by 0.005
        # at most, 3.3e-4 of the ratio.
        table = self.write("scaled.csv", table_text(
            lambda t: (1.25 * values[t][0], 0.75 * values[t][0], 2 * values[t][1])))
        done = tool("spectrum-ratio", table, ec8, "--range", "0.2,2")
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = [line.split(",") for line in done.stdout.split("\n")[1:-3]]
        self.assertEqual(len(rows), 37)   # 0.20 to 2.00 s
        for row in rows:
            for got, want in zip(row[1:], (1.25, 0.75, 2.0)):
                self.assertAlmostEqual(float(got), want, delta=3.4e-4, msg=row)
        # Beyond 4 s the code defines no spectrum: a warning, ratios all the same.
        done = tool("spectrum-ratio", table, ec8, "--range", "3,5")
        self.assertEqual(done.returncode, 0)
        self.assertEqual(done.stderr, "spectrum-ratio: warning: the target is beyond its "
                         "code's range at 20 of the periods\n")
        # The two-period spectrum has no vertical: the third ratio stays empty.
        asce = self.write("asce.csv", tool("design-spectrum", "--asce7", "1,0.5,4").stdout)
        done = tool("spectrum-ratio", table, asce, "--range", "0.5,1")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(all(line.endswith(",") for line in done.stdout.split("\n")[1:-1]),
                        done.stdout)

    def rotd_table(self, name, unit="gal", quantity="psa", dampings=(0.05,), last=15):
        # At each period 0, 0.1 ... LAST: h1 the sparse target's horizontal
        # (90 + 100 T up to 1.1 s, 200 beyond), h2 1.2 times it, the
        # geometric mean 1.1, RotD50 1.5 and RotD100 2 times it (0.5 times
        # at 0.5 s); at period 0, 100 for every column.
        head = "damping,period(s)," + ",".join("%s_%s(%s)" % (quantity, c, unit) for c in
                                               ("h1", "h2", "v", "gm", "rotd50", "rotd100"))
        rows = [head]
        for d in dampings:
            for n in range(int(round(last * 10)) + 1):
                t = n / 10
                h = 100.0 if t == 0 else 90 + 100 * t if t <= 1.1 else 200.0
                cells = [h, 1.2 * h, 7.0, 1.1 * h, 1.5 * h, h * (0.5 if t == 0.5 else 2)]
                rows.append("%r,%r," % (d, t) + ",".join(repr(c) for c in cells))
        return self.write(name, "\n".join(rows) + "\n")

    def test_rotd_measures(self):
        table, target = self.rotd_table("r.rotd.csv"), self.sparse_target()
        cases = [
            ((), "rotd50", "  1.5000", "  1.5000"),           # the default measure
            (("--measure", "rotd50"), "rotd50", "  1.5000", "  1.5000"),
            (("--measure", "rotd100"), "rotd100", "  2.0000", "  0.5000"),
            (("--measure", "gm"), "gm", "  1.1000", "  1.1000"),
            (("--measure", "h2"), "h2", "  1.2000", "  1.2000"),
            (("--measure", "h1", "--damping", "0.05"), "h1", "  1.0000", "  1.0000"),
        ]
        for args, measure, most, at_half in cases:
            done = tool("spectrum-ratio", table, target, "--range", "0.3,0.6", *args)
            self.assertEqual((done.returncode, done.stderr), (0, ""), args)
            lines = done.stdout.split("\n")
            self.assertEqual(lines[0], "period(s), %s / horizontal" % measure)
            self.assertEqual(lines[1:5], ["  0.3000,%s" % most, "  0.4000,%s" % most,
                                          "  0.5000,%s" % at_half, "  0.6000,%s" % most], args)
            low = min(most, at_half)
            self.assertEqual(lines[5:], ["smallest,%s" % low, "at period(s),  %s" %
                                         ("0.5000" if at_half < most else "0.3000"), ""], args)
        done = tool("spectrum-ratio", table, target, "--range", "0.3,0.6", "--measure", "rotd100",
                    "--fraction", "0.9")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "spectrum-ratio: rotd100 / horizontal falls below 0.9: "
                                      "0.5000 at 0.5000 s\n")
        # The target's unit, where its header names one, is the table's.
        gal = self.write("gal.csv", "period(s), Sa horizontal (gal), Sa vertical (gal)\n"
                         "0, 100, 50\n0.1, 100, 50\n1.1, 200, 50\n15, 200, 50\n")
        done = tool("spectrum-ratio", table, gal, "--range", "0.3,0.6")
        self.assertEqual((done.returncode, done.stdout.split("\n")[1]), (0, "  0.3000,  1.5000"))
        cases = [
            ((self.rotd_table("g.rotd.csv", unit="g"), gal, "--range", "0.3,0.6"),
             "gal.csv is in gal, the table"),
            ((self.rotd_table("sd.rotd.csv", quantity="sd", unit="gal*s2"), target, "--range",
              "0.3,0.6"), "a table of sd; a target is set against psa or sa"),
            ((self.rotd_table("cut.rotd.csv", last=1), target, "--range", "0.3,2"),
             "periods (0 s to 1 s) do not cover the range"),
            ((table, target, "--range", "0.3,0.6", "--damping", "0.02"), "no rows of damping 0.02"),
        ]
        check_refusals(self, "spectrum-ratio", cases, status=1)
        two = self.rotd_table("two.rotd.csv", dampings=(0.02, 0.05))
        cases = [
            ((two, target, "--range", "0.3,0.6"), "holds 2 dampings (0.02, 0.05): choose one"),
            ((table, target, "--range", "0.3,0.6", "--measure", "srss"), "--measure must be one of"),
            ((table, target, "--range", "0.3,0.6", "--damping", "5"), "0.05 for 5 %"),
            ((self.known_table(), target, "--range", "0.3,0.6", "--measure", "gm"),
             "--measure is for a table of rspec-rotd"),
        ]
        check_refusals(self, "spectrum-ratio", cases)

    def test_refusals(self):
        table, target = self.known_table(), self.sparse_target()
        zero = self.write("zero.csv", "period(s), Sa horizontal, Sa vertical\n"
                          "0.05, 100, 50\n0.5, 0, 50\n15, 100, 50\n")
        unsorted = self.write("unsorted.csv", "period(s), Sa horizontal, Sa vertical\n"
                              "0.05, 100, 50\n0.05, 100, 50\n")
        cases = [
            ((table, target), "--range T1,T2 is required"),
            ((table, target, "--range", "0.6,0.3"), "T1 must be below T2"),
            ((table, target, "--range", "0,1"), "must be a positive number"),
            ((table, target, "--range", "1"), "needs T1,T2"),
            ((table, target, "--range", "0.2,x"), "must be a positive number"),
            ((table, target, "--range", "0.3,0.6", "--fraction", "-1"), "--fraction must be"),
            ((table, target, "--range", "15.5,20"), "no period from 15.5 s to 20 s"),
            ((table,), "expected a table and a target"),
            ((table, target, "--range", "0.3,0.6", "--log"), "unknown option --log"),
            # Numbers are read strictly: 1_0 is not 10, 1e400 is no double.
            ((table, target, "--range", "0.3,1_0"), "must be a positive number, not '1_0'"),
            ((table, target, "--range", "0.3,0.6", "--fraction", "1e400"), "--fraction must be"),
        ]
        check_refusals(self, "spectrum-ratio", cases)  # status 2
        # Inputs that cannot be used: status 1, as in every tool.
        with open(table) as f:
            lines = f.read().split("\n")
        cut = self.write("cut.csv", "\n".join(lines[:21]) + "\n")             # up to 1.0 s
        one = self.write("one.csv", "\n".join(lines[:1] + lines[4:5]) + "\n")  # 0.2 s alone
        swapped = self.write("swapped.csv", "\n".join(lines[:5] + [lines[6], lines[5]] + lines[7:]))
        twice = self.write("twice.csv", "\n".join(lines[:5] + [lines[5], lines[5]] + lines[7:]))
        underscore = self.write("underscore.csv", "period(s), Sa horizontal, Sa vertical\n"
                                "0.05, 1_00, 50\n15, 100, 50\n")
        short = self.write("short.csv", "period(s), Sa horizontal, Sa vertical\n"
                           "0.1, 100, 50\n1.11, 100, 50\n")
        tiny = self.write("tiny.csv", "period(s), Sa horizontal, Sa vertical\n"
                          "0.05, 1e-310, 50\n15, 1e-310, 50\n")
        cases = [
            # A range the table or the target does not cover end to end.
            ((cut, target, "--range", "0.2,2"), "periods (0.05 s to 1 s) do not cover the range"),
            ((one, target, "--range", "0.2,2"), "periods (0.2 s to 0.2 s) do not cover"),
            ((table, target, "--range", "0.05,0.3"), "does not reach the period 0.0500 s"),
            ((table, short, "--range", "0.3,1.14"), "does not reach the period 1.1400 s"),
            # Periods out of order are not a table.
            ((swapped, target, "--range", "0.3,0.6"), "line 7: the periods must increase strictly"),
            ((twice, target, "--range", "0.3,0.6"), "line 7: the periods must increase strictly"),
            ((table, underscore, "--range", "0.3,0.6"), "'1_00' is not a number"),
            ((table, tiny, "--range", "0.3,0.6"), "the ratio at 0.3000 s overflows"),
            ((table, zero, "--range", "0.3,0.6"), "the target is 0 at 0.5000 s"),
            ((table, unsorted, "--range", "0.3,0.6"), "line 3: the periods must increase strictly"),
            ((target, target, "--range", "0.3,0.6"), "not a spectrum table"),
            ((table, table, "--range", "0.3,0.6"), "not a target spectrum"),
            ((table, "no-such.csv", "--range", "0.3,0.6"), "cannot read no-such.csv"),
        ]
        check_refusals(self, "spectrum-ratio", cases, status=1)


if __name__ == "__main__":
    unittest.main()
