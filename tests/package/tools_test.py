#!/usr/bin/env python3
"""The Python tools as one package: --version from the project's version,
the exit statuses of the one table (one line on standard error, never a
traceback), and what a new user tripped on: the plot's unit.

usage: tools_test.py PATH/TO/tools PATH/TO/CMakeLists.txt
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.abspath(sys.argv.pop(1))
CMAKELISTS = sys.argv.pop(1)
NAMES = ("rspec-batch", "plot-spectrum", "design-spectrum", "spectrum-ratio", "spectrum-scale")
sys.path.insert(0, TOOLS)
from rspec_tools import exits  # noqa: E402
from rspec_tools.rspec_table import HEADER, PERIODS  # noqa: E402


def tool(name, *args, stdout=subprocess.PIPE):
    return subprocess.run([os.path.join(TOOLS, name), *args], stdout=stdout,
                          stderr=subprocess.PIPE, text=True, stdin=subprocess.DEVNULL)


class Tools(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tools-test-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.table = self.write("table.csv", HEADER + "\n" + "".join(
            "%8.4f" % t + ",  100.00" * 9 + "\n" for t in PERIODS))
        self.target = self.write("target.csv", "period(s), Sa horizontal, Sa vertical\n"
                                 "0.01, 50, 80\n20, 50, 80\n")
        self.text = self.write("notes.txt", "not a table\n")

    def write(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_version(self):
        with open(CMAKELISTS) as f:
            want = re.search(r"project\(rspec VERSION (\S+)", f.read()).group(1)
        for name in NAMES:
            done = tool(name, "--version")
            self.assertEqual((done.returncode, done.stdout, done.stderr),
                             (0, "%s %s\n" % (name, want), ""), name)

    def test_manual_pages_give_the_table(self):
        docs = os.path.join(os.path.dirname(CMAKELISTS), "docs", "man")
        for name in NAMES + ("rspec-import", "rspec-rotd"):
            with open(os.path.join(docs, name + ".1")) as f:
                page = f.read()
            section = re.search(r'^\.SH "EXIT STATUS"\n(.*?)^\.SH ', page, re.S | re.M).group(1)
            text = " ".join(section.replace("\\-", "-").split())
            for status, words in exits.TABLE:
                self.assertIn(".TP .B %d %s" % (status, words), text, name)

    def test_exit_statuses(self):
        missing = os.path.join(self.dir, "none", "x")
        ratio = (self.table, self.target, "--range", "0.2,2")
        cases = [
            # 1: an input that cannot be used, or a failure found
            ("plot-spectrum", (self.text, self.out("a.png")), 1, "not a spectrum table"),
            ("plot-spectrum", (self.table, self.out("b.png"), "--target", self.text), 1,
             "not a target spectrum"),
            ("spectrum-ratio", (self.text, self.target, "--range", "0.2,2"), 1,
             "not a spectrum table"),
            ("spectrum-ratio", (self.table, self.text, "--range", "0.2,2"), 1,
             "not a target spectrum"),
            ("spectrum-ratio", ("no-such.csv", self.target, "--range", "0.2,2"), 1,
             "cannot read no-such.csv"),
            ("spectrum-ratio", ratio + ("--fraction", "1.5"), 1, "falls below 1.5"),
            # 2: bad usage, named options only, unknown ones named first
            ("rspec-batch", ("--bogus",), 2, "unknown option --bogus"),
            ("rspec-batch", ("--dam", "0.1", "x.dat"), 2, "unknown option --dam"),
            ("rspec-batch", (), 2, "no RECORD given"),
            ("plot-spectrum", (self.table, self.out("c.png"), "--bogus"), 2,
             "unknown option --bogus"),
            ("design-spectrum", ("--ec", "1,A,0.2"), 2, "unknown option --ec"),
            ("spectrum-ratio", ratio + ("--frac", "0.9"), 2, "unknown option --frac"),
            ("spectrum-ratio", ratio + ("extra",), 2, "expected a table and a target"),
            # 2: numbers read strictly (Python's float() takes "0_9" and "inf")
            ("plot-spectrum", (self.table, self.out("f.png"), "--target", self.target,
                               "--fraction", "0_9"), 2, "--fraction must be a positive number"),
            ("plot-spectrum", (self.table, self.out("g.png"), "--range", "0.2,infinity"), 2,
             "--range must be a positive number"),
            ("plot-spectrum", (self.table, self.out("h.png"), "--target", self.target,
                               "--fraction", "1e308"), 2, "--fraction 1e+308 is too large"),
            # 2: a system error on the tool's own output
            ("plot-spectrum", (self.table, self.out("d.png"), "--script", missing), 2,
             "cannot write %s: No such file or directory (the script)" % missing),
            ("design-spectrum", ("--ec8", "1,A,0.2", "-o", missing), 2,
             "cannot write %s" % missing),
        ]
        for name, args, status, message in cases:
            done = tool(name, *args)
            self.assertEqual(done.returncode, status, (name, args, done.stderr))
            self.assertRegex(done.stderr, r"\A%s: [^\n]*%s[^\n]*\n\Z"
                             % (re.escape(name), re.escape(message)), (name, args))
        for name, args in (("design-spectrum", ("--ec8", "1,A,0.2")), ("spectrum-ratio", ratio)):
            with open("/dev/full", "w") as full:
                done = tool(name, *args, stdout=full)
            self.assertEqual(done.returncode, 2, name)
            self.assertRegex(done.stderr, r"\A%s: [^\n]*No space left on device\n\Z" % name)

    def out(self, name):
        return os.path.join(self.dir, name)

    def ylabels(self, table, *args):
        script = self.out("plot.gp")
        done = tool("plot-spectrum", table, self.out("plot.png"), "--script", script, "--force",
                    *args)
        self.assertIn(done.returncode, (0, 1) if shutil.which("gnuplot") is None else (0,),
                      done.stderr)
        with open(script) as f:
            return re.findall(r"^set ylabel '(.*)'$", f.read(), re.M)

    def test_plot_unit(self):
        """The unit of the axes: a RotD table's columns name it, rspec's table
        takes --unit, "record unit" only where nothing says."""
        cases = [
            (None, (), ["Sa, absolute acceleration (record unit)",
                        "Sv, relative velocity (record unit × s)",
                        "Sd, relative displacement (record unit × s²)"]),
            (None, ("--unit", "gal"), ["Sa, absolute acceleration (cm/s²)",
                                       "Sv, relative velocity (cm/s)",
                                       "Sd, relative displacement (cm)"]),
            (None, ("--unit", "m/s2"), ["Sa, absolute acceleration (m/s²)",
                                        "Sv, relative velocity (m/s)",
                                        "Sd, relative displacement (m)"]),
            ("psa_%s(gal)", (), ["PSa, pseudo-spectral acceleration, damping 0.05 (cm/s²)"]),
            ("sd_%s(g*s2)", (), ["Sd, relative displacement, damping 0.05 (g × s²)"]),
            ("psv_%s(ms-2*s)", (), ["PSv, pseudo-spectral velocity, damping 0.05 (m/s)"]),
            # A record in mg (a header word may name it): rspec-rotd writes mg.
            ("sv_%s(mg*s)", (), ["Sv, relative velocity, damping 0.05 (mg × s)"]),
            ("sa_%s(record unit)", (), ["Sa, absolute acceleration, damping 0.05 (record unit)"]),
        ]
        for column, args, want in cases:
            table = self.table
            if column:
                names = [column % c for c in ("h1", "h2", "v", "gm", "rotd50", "rotd100")]
                table = self.write("rotd.csv", "damping,period(s)," + ",".join(names) + "\n"
                                   + "".join("0.05,%r%s\n" % (t, ",1.5" * 6) for t in PERIODS))
            self.assertEqual(self.ylabels(table, *args), want, (column, args))
        done = tool("plot-spectrum", table, self.out("e.png"), "--unit", "gal")
        self.assertEqual(done.returncode, 2)
        self.assertIn("names its unit (record unit)", done.stderr)


if __name__ == "__main__":
    unittest.main()
