"""Scale factors of a suite of records against a target spectrum.

usage: spectrum-scale --target TARGET.csv --range T1,T2 [options] TABLE...

Each TABLE is a RotD table of the pseudo-spectral acceleration (psa) written
by rspec-rotd, one per record; TARGET.csv a target written by
design-spectrum (its horizontal column is used).  The target is read at the
tables' periods from T1 to T2 (both included), linear between its own
periods.

options:
  --measure M     which spectrum of each record: rotd100 (the default),
                  rotd50, gm, h1, h2, srss (sqrt(h1^2 + h2^2)) or both (h1
                  and h2 of every record, two spectra of the mean each)
  --fraction F    the floor: the mean at or above F times the target
                  (default 0.9)
  --fit none|each none (the default): each record as recorded; each: first
                  scale every record alone to the target, by
                  exp(mean(ln target - ln measure)) over the range
  --pga           also the mean at period 0 at or above the target's value
                  at period 0
  --damping H     the damping of the tables to use (default: their only one)
  --min-factor F, --max-factor F
                  status 1, naming the records, when a final factor falls
                  outside
  --scaled DIR    also write each table times its final factor as
                  DIR/NAME.scaled.rotd.csv, and their mean, in the same
                  layout, as DIR/mean.rotd.csv (for the picture)
  -o OUT.csv      write the factors to OUT.csv instead of standard output
  --force         replace existing output files (regular files only)

The suite factor is the smallest that keeps the arithmetic mean over the
records of fit factor times measure at or above F times the target at every
period of the range.  A record's final factor is its fit factor times the
suite factor.  Factors are printed with six significant digits, the suite
and final factors rounded up so that the printed factors still meet the
floor; the mean and ratio lines are computed with the printed factors.

It computes factors and claims no compliance with a code: how many
records, which measure, range and fraction are for the engineer to decide
under the code that applies.

Exit status: 0 done; 1 a final factor outside --min-factor/--max-factor, or
a table or target that cannot be read or used; 2 bad usage or a refusal
(another quantity, units that differ, a range the files do not cover), or
an output that cannot be written.
"""

import math
import os
import sys
from decimal import ROUND_CEILING, ROUND_HALF_EVEN, Decimal

from . import cli, exits, outfile
from .ratio import target_at
from .rotd_table import read_rotd, shortest
from .rspec_table import NON_FINITE
from .target_table import read_target
from .textfile import text_lines

PROG = "spectrum-scale"
MEASURES = ("rotd100", "rotd50", "gm", "h1", "h2", "srss", "both")
EPS = 1e-9
DIGITS = 6
HEADER = "record,fit_factor,suite_factor,final_factor"
PERIOD_HEADER = "period(s),scaled_mean,target,ratio"


# ------------------------------------------------------------------ options

def number(text, what):
    """A finite number read strictly (cli.number), or Usage naming WHAT."""
    value = cli.number(text)
    if value is None:
        raise cli.Usage("%s needs a number, not %r" % (what, text))
    return value


def positive(text, what):
    value = number(text, what)
    if value <= 0.0:
        raise cli.Usage("%s must be above 0, not %r" % (what, text))
    return value


def parse_args(argv):
    p = cli.Parser(PROG, __doc__, usage="%(prog)s --target TARGET.csv --range T1,T2 "
                   "[--measure M] [--fraction F] [--fit none|each] [--min-factor F] "
                   "[--max-factor F] [--pga] [--damping H] [--scaled DIR] [-o OUT.csv] "
                   "[--force] TABLE...")
    p.add_argument("tables", nargs="*", metavar="TABLE")
    p.add_argument("--target", metavar="TARGET.csv")
    p.add_argument("--range", metavar="T1,T2")
    p.add_argument("--measure", default="rotd100", metavar="M")
    p.add_argument("--fraction", default="0.9", metavar="F")
    p.add_argument("--fit", default="none", metavar="none|each")
    p.add_argument("--min-factor", metavar="F")
    p.add_argument("--max-factor", metavar="F")
    p.add_argument("--pga", action="store_true")
    p.add_argument("--damping", metavar="H")
    p.add_argument("--scaled", metavar="DIR")
    p.add_argument("-o", dest="out", metavar="OUT.csv")
    p.add_argument("--force", action="store_true")
    a = p.parse(argv, intermixed=True)
    if not a.tables:
        raise cli.Usage("no TABLE given (usage: %s --target TARGET.csv --range T1,T2 TABLE...)"
                        % PROG)
    if a.target is None:
        raise cli.Usage("--target TARGET.csv is required")
    if a.range is None:
        raise cli.Usage("--range T1,T2 is required")
    a.range = cli.period_range(a.range)
    if a.measure not in MEASURES:
        raise cli.Usage("--measure must be one of %s, not %r" % (", ".join(MEASURES), a.measure))
    if a.fit not in ("none", "each"):
        raise cli.Usage("--fit must be none or each, not %r" % a.fit)
    a.fraction = positive(a.fraction, "--fraction")
    for name in ("min_factor", "max_factor"):
        if getattr(a, name) is not None:
            setattr(a, name, positive(getattr(a, name), "--" + name.replace("_", "-")))
    if a.min_factor is not None and a.max_factor is not None and a.min_factor > a.max_factor:
        raise cli.Usage("--min-factor %g is above --max-factor %g" % (a.min_factor, a.max_factor))
    if a.damping is not None:
        a.damping = cli.damping(a.damping)
    return a


# ------------------------------------------------------------------- inputs

class Record:
    """One table: its path, its header and fields as text (for --scaled),
    its rows at the chosen damping, and the spectra it adds to the mean (one,
    two for `both`) as lists of values at the range's periods, with the
    values at period 0 where --pga asks."""

    def __init__(self, path, table, lines):
        self.path, self.table = path, table
        # The fields as text, for --scaled; read_rotd has read them strictly.
        self.header, self.fields = lines[0], [line.split(",") for line in lines[1:]]
        self.rows = None
        self.spectra, self.zero = [], []


def read_tables(paths):
    records = []
    for path in paths:
        records.append(Record(path, read_rotd(path), text_lines(path, "RotD table")))
    return records


def check_suite(records, target_unit, notes):
    """Refuse what cannot be averaged: another quantity, units that differ;
    a note in NOTES where a unit is not named."""
    for r in records:
        if r.table.quantity != "psa":
            raise cli.Usage("%s holds %s; the factors are of psa (rspec-rotd --quantity psa)"
                            % (r.path, r.table.quantity))
    named = {}
    for r in records:
        if r.table.unit != "record unit":
            named.setdefault(r.table.unit, r.path)
    if len(named) > 1:
        raise cli.Usage("the tables name different units: %s" % ", ".join(
            "%s (%s)" % (path, unit) for unit, path in sorted(named.items())))
    if target_unit is not None and named and target_unit not in named:
        unit, path = next(iter(named.items()))
        raise cli.Usage("the target is in %s, %s in %s" % (target_unit, path, unit))
    unnamed = [r.path for r in records if r.table.unit == "record unit"]
    if unnamed and (named or target_unit is not None):
        notes.append("%s names no unit; taken as %s"
                     % (unnamed[0], target_unit or next(iter(named))))
    elif target_unit is None and named:
        notes.append("the target names no unit; taken as %s" % next(iter(named)))


def choose_damping(records, wanted):
    """Each record's rows at the damping WANTED, or at the tables' one
    damping; refused when a table lacks it or holds several and none is
    named."""
    if wanted is None:
        for r in records:
            if len(r.table.blocks) > 1:
                raise cli.Usage("%s holds several dampings (%s): --damping chooses one"
                                % (r.path, ", ".join(shortest(d) for d, _ in r.table.blocks)))
        first = records[0]
        wanted = first.table.blocks[0][0]
        for r in records[1:]:
            if r.table.blocks[0][0] != wanted:
                raise cli.Usage("%s is at damping %s, %s at %s" % (
                    first.path, shortest(wanted), r.path, shortest(r.table.blocks[0][0])))
    for r in records:
        rows = [rows for d, rows in r.table.blocks if d == wanted]
        if not rows:
            raise cli.Usage("%s has no rows at damping %s (it holds %s)" % (
                r.path, shortest(wanted), ", ".join(shortest(d) for d, _ in r.table.blocks)))
        r.rows = rows[0]
    return wanted


def column(record, name):
    """The index, in a row, of column NAME (h1, h2, gm, rotd50, rotd100)."""
    columns = record.table.columns
    for k, c in enumerate(columns):
        if c == name or (c.startswith("rotd") and name.startswith("rotd")
                         and float(c[4:]) == float(name[4:])):
            return k + 1
    raise cli.Usage("%s has no %s column (rspec-rotd --percentiles chooses them)"
                    % (record.path, name))


def range_periods(records, t1, t2):
    """The periods of the range, the same in every table, which must cover it."""
    chosen = None
    for r in records:
        periods = [row[0] for row in r.rows]
        positive = [t for t in periods if t > 0.0]
        if not positive or t1 < min(positive) - EPS or t2 > max(periods) + EPS:
            raise cli.Usage("%s does not cover the range %g s to %g s (its periods: %s)" % (
                r.path, t1, t2, "none above 0" if not positive else
                "%g s to %g s" % (min(positive), max(periods))))
        inside = [t for t in periods if t1 - EPS <= t <= t2 + EPS]
        if chosen is None:
            chosen, first = inside, r.path
        elif inside != chosen:
            raise cli.Usage("%s and %s do not have the same periods from %g s to %g s"
                            % (first, r.path, t1, t2))
    return chosen


def measure_of(record, measure):
    """A function of a row giving the record's spectra there (one value, two
    for `both`), None for a value that is missing."""
    if measure in ("srss", "both"):
        h1, h2 = column(record, "h1"), column(record, "h2")
        if measure == "both":
            return lambda row: [row[h1], row[h2]]
        return lambda row: [None if row[h1] is None or row[h2] is None
                            else math.hypot(row[h1], row[h2])]
    k = column(record, measure)
    return lambda row: [row[k]]


def gather(records, measure, periods, pga):
    for r in records:
        of = measure_of(r, measure)
        at = {row[0]: of(row) for row in r.rows}
        wanted = ([0.0] if pga else []) + periods
        if pga and 0.0 not in at:
            raise cli.Usage("--pga: %s has no row at period 0" % r.path)
        for t in wanted:
            if any(v is None or v < 0.0 for v in at[t]):
                raise cli.Failure("%s: %s at %s s is missing or below 0"
                                  % (r.path, measure, shortest(t)))
        r.spectra = [[at[t][c] for t in periods] for c in range(len(at[periods[0]]))]
        if pga:
            r.zero = at[0.0]


def target_values(target, periods, t1, t2, pga, notes):
    """The target's horizontal value at each period, and at period 0 with
    PGA; refused where it does not cover the range; a note in NOTES where
    the range reaches beyond the code's."""
    if t1 < target[0][0] - EPS or t2 > target[-1][0] + EPS:
        raise cli.Usage("the target does not cover the range %g s to %g s (its periods: "
                        "%g s to %g s)" % (t1, t2, target[0][0], target[-1][0]))
    values, beyond = [], 0
    for t in periods:
        value, defined = target_at(target, t, 1)
        if not value > 0.0:
            raise cli.Failure("the target is 0 at %s s: no factor reaches a fraction of it"
                              % shortest(t))
        values.append(value)
        beyond += not defined
    if beyond:
        notes.append("the target is beyond its code's range at %d of the periods" % beyond)
    zero = None
    if pga:
        if target[0][0] != 0.0:
            raise cli.Usage("--pga: the target has no row at period 0")
        zero = target[0][1]
    return values, zero


# ------------------------------------------------------------------ factors

def rounded(x, rounding):
    """X to DIGITS significant digits as a Decimal, in the given direction."""
    d = Decimal(x)
    for _ in range(2):            # again when rounding carried into a new digit
        d = d.quantize(Decimal(1).scaleb(d.adjusted() - DIGITS + 1), rounding=rounding)
    return d


def fit_factor(spectra, target):
    """exp of the mean, over the periods (and the record's spectra), of
    ln target - ln measure: the factor that minimises the mean squared
    difference of the logarithms."""
    terms = []
    for spectrum in spectra:
        for m, t in zip(spectrum, target):
            if not m > 0.0:
                raise cli.Failure("--fit each: the measure is 0 in the range: no logarithm")
            terms.append(math.log(t) - math.log(m))
    try:
        f = math.exp(math.fsum(terms) / len(terms))
    except OverflowError:
        f = math.inf
    if not 0.0 < f < math.inf:
        raise cli.Failure("--fit each: the fit factor is out of range")
    return f


def mean(records, factors, k=None):
    """The arithmetic mean over every spectrum of factor times measure, at
    the range's period index K, or at period 0 for K None."""
    values = [f * (s[k] if k is not None else s)
              for r, f in zip(records, factors)
              for s in (r.spectra if k is not None else r.zero)]
    return math.fsum(values) / len(values)


def floors(records, factors, target, zero, fraction):
    """Each ratio that must reach its floor: (ratio, floor) per period of
    the range, then at period 0 where --pga asks."""
    out = [(mean(records, factors, k) / t, fraction) for k, t in enumerate(target)]
    if zero is not None:
        out.append((mean(records, factors) / zero if zero > 0.0 else math.inf, 1.0))
    return out


def suite_factor(records, fits, target, zero, fraction):
    """The smallest s with mean(s * fit * measure) at or above FRACTION times
    the target at every period, and at or above ZERO at period 0."""
    needs = [fraction * t / mean(records, fits, k) if mean(records, fits, k) > 0.0 else math.inf
             for k, t in enumerate(target)]
    if zero is not None and zero > 0.0:
        m = mean(records, fits)
        needs.append(zero / m if m > 0.0 else math.inf)
    s = max(needs)
    if not math.isfinite(s) or s <= 0.0:
        raise cli.Failure("no factor brings the mean to the target (the measure is 0 where "
                          "the target is not)")
    return s


def factors(records, target, zero, fraction, fit):
    """The printed factors as Decimals of six digits: the fits (to the
    nearest), the suite factor and the finals (up), such that the means with
    the printed final factors meet the floors."""
    fits = [rounded(fit_factor(r.spectra, target) if fit == "each" else 1.0, ROUND_HALF_EVEN)
            for r in records]
    s = rounded(suite_factor(records, [float(f) for f in fits], target, zero, fraction),
                ROUND_CEILING)
    # A bound that the printed factors meet exactly in decimals may miss it
    # by a rounding of the double arithmetic: then one more in the last digit.
    for _ in range(10):
        finals = [rounded(f * s, ROUND_CEILING) for f in fits]
        if all(math.isfinite(float(x)) for x in finals) and all(
                ratio >= floor for ratio, floor in
                floors(records, [float(x) for x in finals], target, zero, fraction)):
            return fits, s, finals
        s += Decimal(1).scaleb(s.adjusted() - DIGITS + 1)
    raise cli.Failure("the factors do not reach the floor (values out of range)")


# ------------------------------------------------------------------ outputs

def csv_field(word):
    if any(c in word for c in ',"\n\r'):
        return '"%s"' % word.replace('"', '""')
    return word


def factor_text(d):
    """A factor with all its digits: positional where the digits reach the
    units (1.28572, 0.00123457, 123457), with an exponent beyond
    (1.23457e+8, 1.00000e-7)."""
    return "{:g}".format(d)


def report(records, fits, s, finals, periods, target, zero, fraction):
    lines = [HEADER]
    for r, f, x in zip(records, fits, finals):
        lines.append(",".join([csv_field(r.path), factor_text(f), factor_text(s),
                               factor_text(x)]))
    lines += ["", PERIOD_HEADER]
    scaled = [float(x) for x in finals]
    if zero is not None:
        m = mean(records, scaled)
        lines.append(",".join(map(shortest, (0.0, m, zero, m / zero if zero > 0.0 else math.inf))))
    least = None
    for k, (t, value) in enumerate(zip(periods, target)):
        m = mean(records, scaled, k)
        lines.append(",".join(map(shortest, (t, m, value, m / value))))
        if least is None or m / value < least[0]:
            least = (m / value, t)
    lines.append("smallest,%s,at,%s" % tuple(map(shortest, least)))
    return "\n".join(lines) + "\n"


def scaled_name(folder, path):
    name = os.path.basename(path)
    for ending in (".rotd.csv", ".csv"):
        if name.endswith(ending) and len(name) > len(ending):
            name = name[:-len(ending)]
            break
    return os.path.join(folder, name + ".scaled.rotd.csv")


def scaled_text(record, factor):
    """The record's table with every value column times FACTOR, the damping
    and period as they were, values that are not finite as they were."""
    out = [record.header]
    for fields in record.fields:
        cells = fields[:2]
        for word in fields[2:]:
            if word in NON_FINITE:
                cells.append(word)
                continue
            value = float(word) * factor
            if not math.isfinite(value):
                raise cli.Failure("%s: %s times %s is out of range"
                                  % (record.path, word, shortest(factor)))
            cells.append(shortest(value))
        out.append(",".join(cells))
    return "\n".join(out) + "\n"


def scaled_mean(records, factors):
    """The cell-by-cell arithmetic mean of the records' tables, each times
    its factor, in their layout; None when their keys (header, dampings,
    periods) differ.  A cell that is not finite in any table is nan."""
    first = records[0]
    keys = [f[:2] for f in first.fields]
    if any(r.header != first.header or [f[:2] for f in r.fields] != keys for r in records):
        return None
    out = [first.header]
    for row, key in enumerate(keys):
        cells = list(key)
        for col in range(2, len(first.fields[row])):
            total = 0.0
            for r, factor in zip(records, factors):
                word = r.fields[row][col]
                total += math.nan if word in NON_FINITE else float(word) * factor
            value = total / len(records)
            cells.append(shortest(value) if math.isfinite(value) else "nan")
        out.append(",".join(cells))
    return "\n".join(out) + "\n"


def statement(measure, damping, fraction, t1, t2, pga):
    what = {"both": "psa_h1 and psa_h2, two spectra of the mean per record",
            "srss": "psa srss, sqrt(h1^2 + h2^2)"}.get(measure, "psa_" + measure)
    return ("measure %s at damping %s; the mean at or above %s times the target from %s s to "
            "%s s%s; scale factors only, no claim of compliance with any code"
            % (what, shortest(damping), shortest(fraction), shortest(t1), shortest(t2),
               ", and at period 0 at or above the target" if pga else ""))


# --------------------------------------------------------------------- body

def body(argv):
    a = parse_args(argv)
    inputs = a.tables + [a.target]
    if a.out is not None:
        outfile.check(a.out, a.force, inputs)
    names = []
    if a.scaled is not None:
        names = [scaled_name(a.scaled, path) for path in a.tables]
        twice = [n for n in names if names.count(n) > 1 or n == a.out]
        if twice:
            raise cli.Usage("--scaled: two outputs would be written as %s" % twice[0])
        if os.path.lexists(a.scaled) and not os.path.isdir(a.scaled):
            raise cli.Usage("--scaled: %s is not a folder" % a.scaled)
        if os.path.isdir(a.scaled):
            for n in names + [os.path.join(a.scaled, "mean.rotd.csv")]:
                outfile.check(n, a.force, inputs)
    target, target_unit = read_target(a.target)
    records = read_tables(a.tables)
    notes = []                    # said when the work is done, so a refusal is one line
    check_suite(records, target_unit, notes)
    damping = choose_damping(records, a.damping)
    t1, t2 = a.range
    periods = range_periods(records, t1, t2)
    target_value, zero = target_values(target, periods, t1, t2, a.pga, notes)
    gather(records, a.measure, periods, a.pga)
    fits, s, finals = factors(records, target_value, zero, a.fraction, a.fit)
    text = report(records, fits, s, finals, periods, target_value, zero, a.fraction)
    scaled = [(n, scaled_text(r, float(x))) for n, r, x in zip(names, records, finals)]
    if scaled:
        mean_text = scaled_mean(records, [float(x) for x in finals])
        if mean_text is None:
            notes.append("--scaled: no mean.rotd.csv, the tables' dampings or periods differ")
        else:
            scaled.append((os.path.join(a.scaled, "mean.rotd.csv"), mean_text))

    if scaled and not os.path.isdir(a.scaled):
        try:
            os.mkdir(a.scaled)
        except OSError as e:
            raise cli.OutputError("cannot make %s: %s" % (a.scaled, e.strerror))
    for n, data in scaled:
        outfile.place(n, data, a.force, inputs)
    if a.out is None:
        sys.stdout.write(text)
        sys.stdout.flush()        # a full disk said before the statement
    else:
        outfile.place(a.out, text, a.force, inputs)
    for note in notes:
        cli.warn(PROG, note)
    cli.say(PROG, statement(a.measure, damping, a.fraction, t1, t2, a.pga))

    low, high = a.min_factor, a.max_factor
    outside = [(r.path, x) for r, x in zip(records, finals)
               if (low is not None and float(x) < low) or (high is not None and float(x) > high)]
    if outside:
        limits = ("%s to %s" % (shortest(low), shortest(high)) if low is not None and high
                  is not None else "at least " + shortest(low) if low is not None
                  else "at most " + shortest(high))
        cli.say(PROG, "final factors outside the limits (%s): %s" % (
            limits, ", ".join("%s %s" % (p, factor_text(x)) for p, x in outside)))
        return exits.FAILED
    return exits.DONE


def main(argv=None):
    return cli.main(PROG, body, argv)
