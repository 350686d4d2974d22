#!/usr/bin/env python3
"""A job's own reading of its tables (batch_summary.awk) against the batch's
(rspec_table and batch.peaks): the same summary fields and the same exact
sums, on tables made to hold what a real table rarely does.

usage: summary_test.py PATH/TO/tools
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.abspath(sys.argv.pop(1)))
from rspec_tools import batch  # noqa: E402
from rspec_tools.rspec_table import HEADER, PERIODS, Mean  # noqa: E402


def table(cells=None, rows=None, header=HEADER, end="\n"):
    """A table of PERIODS whose cells are "    1.00" but for CELLS
    {(row, column): text}; ROWS cuts it."""
    lines = [header]
    for i, t in enumerate(PERIODS[:rows]):
        lines.append(",".join(["%8.4f" % t] + [(cells or {}).get((i, c), "    1.00")
                                              for c in range(1, 10)]))
    return end.join(lines) + end


# name -> (text, counts?, echo): counts when whole and holding a spectrum
# (asterisks are values too large to print; nan, inf and garbled cells are
# none; an echo of fewer than two samples or a zero interval has none).
ECHO = " nn and DT= 1000  0.00999999978"
TABLES = {
    "tie": (table({(3, 1): "  250.00", (9, 1): "  250.00", (4, 2): "   -0.00"}), True, ECHO),
    "stars": (table({(7, 1): "********", (2, 1): "  999.99", (12, 1): "********"}), True, ECHO),
    "nan": (table({(7, 1): "********", (5, 3): "    -nan"}), False, ECHO),
    "inf": (table({(6, 3): "     inf"}), False, ECHO),
    "no_value": (table({(i, 2): "     nan" for i in range(len(PERIODS))}), False, ECHO),
    "garbled": (table({(4, 2): "  1-2.34"}), False, ECHO),
    "signs": (table({(1, 4): "   -3.25", (2, 5): "   +2.50", (3, 6): "  -.50"}), True, ECHO),
    "crlf": (table({(0, 1): "   12.34"}, end="\r\n"), True, ECHO),
    "short": (table(rows=len(PERIODS) - 1), False, ECHO),
    "header": (table(header=HEADER.replace("acc 1", "acc 0")), False, ECHO),
    "field": (table().replace("\n  0.1000,", "\n  0.1000,    1.00,", 1), False, ECHO),
    "one_sample": (table(), False, " nn and DT= 1  0.00999999978"),
    "zero_dt": (table(), False, " nn and DT= 800  0."),
    "no_echo": (table(), False, "list in: end of file"),
}


class Summary(unittest.TestCase):
    def test_job_reads_as_the_batch_does(self):
        d = tempfile.mkdtemp(prefix="summary-test-")
        self.addCleanup(shutil.rmtree, d)
        files = []
        for n, (name, (text, _, echo)) in enumerate(TABLES.items(), start=1):
            with open(os.path.join(d, "%06d.csv" % n), "w", newline="") as f:
                f.write(text)
            with open(os.path.join(d, "%06d.con" % n), "w") as f:
                f.write("\n%s\n" % echo.replace("1000", str(1000 + n)))
            files.append("%06d.csv" % n)
        done = subprocess.run(batch.summary_awk() + ["-v", "OUT=sums", "-f",
                                                     batch.SUMMARY_AWK] + files,
                              cwd=d, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = {l.split("\t")[1]: l.split("\t")[2:] for l in done.stdout.splitlines()}
        mean = Mean()
        for n, (name, (text, whole, echo)) in enumerate(TABLES.items(), start=1):
            job = "%06d" % n
            exact = batch.read_whole(os.path.join(d, job + ".csv"))[0]
            nn_dt = batch.ECHO.search(echo)
            if exact is not None:
                exact = None if not nn_dt or batch.echo_fault(*nn_dt.groups()) else exact
            self.assertEqual(exact is not None, whole, name)
            if whole:
                self.assertEqual(lines[job], ["ok", str(1000 + n), "0.00999999978"]
                                 + batch.peaks(exact), name)
                mean.add(exact)
            else:
                self.assertEqual(lines[job], ["bad"], name)
        with open(os.path.join(d, "sums.tmp")) as f:
            members, *rows = f.read().split("\n")[:-1]
        sums = [None if c == "*" else int(c) for r in rows for c in r.split(",")]
        self.assertEqual(members.split(), ["%06d" % n for n, (_, whole, _) in
                                           enumerate(TABLES.values(), start=1) if whole])
        self.assertEqual(sums, mean.sums)


if __name__ == "__main__":
    unittest.main()
