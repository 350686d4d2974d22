"""Ratio of a spectrum table to a target spectrum over a period range.

usage: spectrum-ratio TABLE.csv TARGET.csv --range T1,T2 [--fraction F]
                      [--measure rotd100|rotd50|gm|h1|h2] [--damping H]

TABLE.csv is a table written by rspec (or a mean of such tables in the same
layout), or a table of rspec-rotd of psa or sa; TARGET.csv a target written
by design-spectrum (or by hand: the header "period(s), Sa horizontal (U),
Sa vertical (U)" with U gal, g or ms-2, or without the units, an optional
fourth column "in code range" of 1 or 0, periods from 0 increasing
strictly).  Both in the same unit: a target naming another unit than a RotD
table's is refused.  The table and the target must each cover the range.

For each of the table's periods from T1 to T2 (both included) it writes, as
CSV on standard output, the ratio of acc 1 and acc 2 to the horizontal target
and of acc 3 to the vertical target (of a RotD table: its measure to the
horizontal target); then the smallest ratio of each column and the period
where it occurs.  Where the target has no value at one of the table's
periods it is interpolated linearly between its neighbours.  A ratio is
left empty where the table has no value (a field of asterisks, a non-finite
number) and, for acc 3, where the target has no vertical column.

--fraction F   the exit status is 1, with one line on standard error for
               each column concerned, when a ratio falls below F
--measure M    of a RotD table: rotd100, rotd50 (the default), gm, h1 or h2
--damping H    of a RotD table that holds several dampings: the one to use

It reports ratios and claims no compliance with a code: which spectra to
compare (each component, their mean, the geometric mean, the maximum
direction), how many records and which fraction over which range are for
the engineer to decide under the code that applies.

Exit status: 0 done (and no ratio below F); 1 a ratio below F, or a file
that cannot be read or is not a table or a target, or does not cover the
range; 2 bad usage (one line on standard error).
"""

import math
import sys

from . import cli, exits
from .cli import period_range, positive
from .rotd_table import MEASURES, is_rotd_header, measure_rows, read_rotd
from .rspec_table import read_table
from .target_table import read_target
from .textfile import text_lines

PROG = "spectrum-ratio"
NAMES = ("acc 1 / horizontal", "acc 2 / horizontal", "acc 3 / vertical")
EPS = 1e-9


def parse_args(argv):
    p = cli.Parser(PROG, __doc__, usage="%(prog)s TABLE.csv TARGET.csv --range T1,T2 "
                   "[--fraction F]")
    p.add_argument("files", nargs="*", metavar="FILE", help="the table and the target")
    p.add_argument("--range", metavar="T1,T2")
    p.add_argument("--fraction", metavar="F")
    p.add_argument("--measure", metavar="|".join(MEASURES))
    p.add_argument("--damping", metavar="H")
    a = p.parse(argv, intermixed=True)
    if a.measure is not None and a.measure not in MEASURES:
        raise cli.Usage("--measure must be one of %s, not %r" % (", ".join(MEASURES), a.measure))
    if a.damping is not None:
        a.damping = cli.damping(a.damping)
    if len(a.files) != 2:
        raise cli.Usage("expected a table and a target (usage: %s TABLE.csv TARGET.csv "
                        "--range T1,T2 [--fraction F])" % PROG)
    if a.range is None:
        raise cli.Usage("--range T1,T2 is required")
    a.range = period_range(a.range)
    if a.fraction is not None:
        a.fraction = positive(a.fraction, "--fraction")
    return a


def target_at(target, t, col):
    """The target's value in column COL (1 horizontal, 2 vertical) at period
    T, linear between its neighbours; None where it has none; and whether
    the code defines it there."""
    if t < target[0][0] - EPS or t > target[-1][0] + EPS:
        raise cli.Failure("the target does not reach the period %.4f s" % t)
    for a, b in zip(target, target[1:] + [target[-1]]):
        if abs(a[0] - t) <= EPS:
            return a[col], a[3]
        if a[0] < t < b[0]:
            if a[col] is None or b[col] is None:
                return None, a[3] and b[3]
            return a[col] + (b[col] - a[col]) * (t - a[0]) / (b[0] - a[0]), a[3] and b[3]
    raise AssertionError("period %r not bracketed" % t)


def covered(path, first, last, t1, t2):
    """Refuse a table whose periods (FIRST to LAST) do not reach from T1 to
    T2: a table cut short passes nothing."""
    if first > t1 + EPS or last < t2 - EPS:
        raise cli.Failure("%s: the table's periods (%g s to %g s) do not cover the range "
                          "%g s to %g s" % (path, first, last, t1, t2))


def ratios(periods, columns, target, t1, t2):
    """Rows (period, [a ratio or None for each column]) over the range, and
    the number of periods where the target is beyond the code's range;
    COLUMNS are (values, the target's column)."""
    out, beyond = [], 0
    for n, t in enumerate(periods):
        if t is None or t < t1 - EPS or t > t2 + EPS:
            continue
        cells = []
        for values, col in columns:
            value, defined = target_at(target, t, col)
            if value is not None and value <= 0.0:
                raise cli.Failure("the target is 0 at %.4f s: no ratio to it" % t)
            ratio = None if value is None or values[n] is None else values[n] / value
            if ratio is not None and not math.isfinite(ratio):
                raise cli.Failure("the ratio at %.4f s overflows (%r / %r)" % (t, values[n], value))
            cells.append(ratio)
        beyond += not defined
        out.append((t, cells))
    return out, beyond


def read_columns(path, a):
    """(periods, [(name, values, the target's column)], unit or None) of
    rspec's table (its three accelerations) or of a RotD table (its
    --measure, at its one damping or --damping)."""
    lines = text_lines(path, "spectrum table")
    if lines and is_rotd_header(lines[0]):
        table = read_rotd(path)
        if table.quantity not in ("psa", "sa"):
            raise cli.Failure("%s: a table of %s; a target is set against psa or sa"
                              % (path, table.quantity))
        measure = a.measure or "rotd50"
        rows = measure_rows(table, path, a.damping, measure)
        unit = table.unit if table.unit != "record unit" else None
        return ([t for t, _ in rows], [("%s / horizontal" % measure, [v for _, v in rows], 1)],
                unit)
    for option, value in (("--measure", a.measure), ("--damping", a.damping)):
        if value is not None:
            raise cli.Usage("%s is for a table of rspec-rotd; %s is rspec's table" % (option, path))
    rows, _ = read_table(path)
    return ([r[0] for r in rows],
            [(name, [r[k] for r in rows], col) for name, k, col in zip(NAMES, (1, 2, 3), (1, 1, 2))],
            None)


def body(argv):
    a = parse_args(argv)
    table, target_file = a.files
    periods, columns, unit = read_columns(table, a)
    target, target_unit = read_target(target_file)
    if unit is not None and target_unit is not None and unit != target_unit:
        raise cli.Failure("%s is in %s, the table %s in %s: one unit for both"
                          % (target_file, target_unit, table, unit))
    t1, t2 = a.range
    if not any(t is not None and t1 - EPS <= t <= t2 + EPS for t in periods):
        raise cli.Usage("the table has no period from %g s to %g s" % (t1, t2))
    covered(table, periods[0], periods[-1], t1, t2)
    out, beyond = ratios(periods, [(v, col) for _, v, col in columns], target, t1, t2)
    for t in (t1, t2):
        target_at(target, t, 1)
    if beyond:
        cli.warn(PROG, "the target is beyond its code's range at %d of the periods" % beyond)
    names = [name for name, _, _ in columns]
    lines = ["period(s), " + ", ".join(names)]
    for t, cells in out:
        lines.append(",".join(["%8.4f" % t] + ["" if r is None else "%8.4f" % r for r in cells]))
    least, where = [], []
    status = exits.DONE
    for c in range(len(names)):
        found = [(r[c], t) for t, r in out if r[c] is not None]
        if not found:
            least.append("")
            where.append("")
            continue
        low, at = min(found)
        least.append("%8.4f" % low)
        where.append("%8.4f" % at)
        if a.fraction is not None and low < a.fraction:
            cli.say(PROG, "%s falls below %g: %.4f at %.4f s" % (names[c], a.fraction, low, at))
            status = exits.FAILED
    lines.append("smallest," + ",".join(least))
    lines.append("at period(s)," + ",".join(where))
    sys.stdout.write("\n".join(lines) + "\n")
    return status


def main(argv=None):
    return cli.main(PROG, body, argv)
