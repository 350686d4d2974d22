"""The table of rspec-rotd: a header line

    damping,period(s),Q_h1(U),Q_h2(U),Q_v(U),Q_gm(U),Q_rotdP(U)...

then one row per damping and period, dampings in the order given, every
number the shortest text that reads back to the same double.  Q is the
quantity, U the unit: the record's word for accelerations (gal, g, ms-2, or
"record unit" where its header names none), U*s for velocities and U*s2 for
displacements."""

import math
import re

from . import cli
from .cli import NUMBER
from .textfile import NotATable, text_lines
from .units import WORDS

KEYS = ("damping", "period(s)")
COMPONENTS = ("h1", "h2", "v", "gm")
# Each quantity with the suffix its unit carries.
QUANTITIES = {"psa": "", "sa": "", "psv": "*s", "sv": "*s", "sd": "*s2"}
UNITS = WORDS + ("record unit",)
_COLUMN = re.compile(r"(psa|sa|psv|sv|sd)_(h1|h2|v|gm|rotd(\d+(?:\.\d+)?))\((.+)\)")


class RotdTable:
    """quantity, unit (the acceleration unit's word), percentiles (texts as
    the header gives them), columns (the value columns' names: h1 ...
    rotdP) and blocks: [(damping, rows)], each row [period, values...]
    with None where a value is not finite."""

    def __init__(self, quantity, unit, percentiles, columns, blocks):
        self.quantity, self.unit, self.percentiles = quantity, unit, percentiles
        self.columns, self.blocks = columns, blocks


def is_rotd_header(line):
    return line.split(",")[:2] == list(KEYS)


def parse_header(path, line):
    """(quantity, unit, percentiles, columns) of a header line."""
    names = line.split(",")
    if names[:2] != list(KEYS) or len(names) < 2 + len(COMPONENTS):
        raise NotATable("%s: not a RotD table: line 1 does not begin %s,Q_h1(U),Q_h2(U),"
                        "Q_v(U),Q_gm(U)" % (path, ",".join(KEYS)))
    quantity = unit = None
    columns, percentiles = [], []
    for n, name in enumerate(names[2:]):
        m = _COLUMN.fullmatch(name)
        if not m:
            raise NotATable("%s: line 1: %r is not a column of a RotD table" % (path, name))
        q, column, p, u = m.groups()
        want = COMPONENTS[n] if n < len(COMPONENTS) else "rotd"
        if column != want and not (want == "rotd" and p is not None):
            raise NotATable("%s: line 1: column %d is %r, where %s belongs"
                            % (path, n + 3, name, want))
        suffix = QUANTITIES[q]
        if suffix and not u.endswith(suffix):
            raise NotATable("%s: line 1: %r: the unit of %s ends in %s" % (path, name, q, suffix))
        base = u[:len(u) - len(suffix)]
        if base not in UNITS:
            raise NotATable("%s: line 1: %r: unknown unit %r" % (path, name, base))
        if quantity not in (None, q) or unit not in (None, base):
            raise NotATable("%s: line 1: %r: one quantity and one unit per table" % (path, name))
        quantity, unit = q, base
        columns.append(column)
        if p is not None:
            percentiles.append(p)
    return quantity, unit, percentiles, columns


def shortest(x):
    """A double as the shortest text that reads back to it, as rspec-rotd
    writes it (250, not 250.0)."""
    t = repr(x)
    return t[:-2] if t.endswith(".0") else t


def read_rotd(path):
    lines = text_lines(path, "RotD table")
    if not lines:
        raise NotATable("%s: not a RotD table: the file is empty" % path)
    quantity, unit, percentiles, columns = parse_header(path, lines[0])
    width = 2 + len(columns)
    blocks = []
    for lineno, line in enumerate(lines[1:], start=2):
        fields = line.split(",")
        if len(fields) != width:
            raise NotATable("%s: line %d: %d fields, the header has %d"
                            % (path, lineno, len(fields), width))
        values = [_number(f) for f in fields]
        if None in values:
            raise NotATable("%s: line %d: %r is not a number"
                            % (path, lineno, fields[values.index(None)]))
        damping, period = values[:2]
        if not (math.isfinite(damping) and math.isfinite(period) and period >= 0):
            raise NotATable("%s: line %d: the damping and the period must be finite numbers"
                            % (path, lineno))
        if not blocks or blocks[-1][0] != damping:
            if any(b[0] == damping for b in blocks):
                raise NotATable("%s: line %d: the rows of damping %r are not together"
                                % (path, lineno, damping))
            blocks.append((damping, []))
        elif period <= blocks[-1][1][-1][0]:
            raise NotATable("%s: line %d: the periods of a damping must increase strictly "
                            "(%s after %r)" % (path, lineno, fields[1], blocks[-1][1][-1][0]))
        blocks[-1][1].append([period] + [v if math.isfinite(v) else None for v in values[2:]])
    if not blocks:
        raise NotATable("%s: the table has a header but no rows" % path)
    return RotdTable(quantity, unit, percentiles, columns, blocks)


def _number(text):
    """A cell's value: a number (read strictly), or a non-finite one as
    rspec-rotd writes it (nan, inf, -inf); None for anything else."""
    if text in ("nan", "-nan", "inf", "-inf"):
        return float(text.replace("-nan", "nan"))
    if not NUMBER.fullmatch(text):
        return None
    return float(text)


# The measures a tool may take from a RotD table, as --measure names them.
MEASURES = ("rotd100", "rotd50", "gm", "h1", "h2")


def column_index(table, name):
    """The index in a row (after the period) of the column NAME: h1, h2, v,
    gm or rotdP (P as a number: rotd50 is rotd50.0); None where the table
    has none."""
    p_seen = 0
    for k, column in enumerate(table.columns):
        if column == "rotd":
            p = table.percentiles[p_seen]
            p_seen += 1
            if name.startswith("rotd") and _number(name[4:]) == float(p):
                return k
        elif column == name:
            return k
    return None


def one_damping(table, path, damping):
    """(damping, rows) of the block for DAMPING (a float, or None where the
    table must hold one damping only)."""
    if damping is None:
        if len(table.blocks) > 1:
            raise cli.Usage("%s holds %d dampings (%s): choose one with --damping"
                            % (path, len(table.blocks),
                               ", ".join("%g" % d for d, _ in table.blocks)))
        return table.blocks[0]
    for d, rows in table.blocks:
        if abs(d - damping) <= 1e-12:
            return d, rows
    raise NotATable("%s holds no rows of damping %g (it holds %s)"
                    % (path, damping, ", ".join("%g" % d for d, _ in table.blocks)))


def measure_rows(table, path, damping, measure):
    """[(period, value or None)] of MEASURE at DAMPING."""
    k = column_index(table, measure)
    if k is None:
        raise NotATable("%s has no column %s" % (path, measure))
    return [(r[0], r[k + 1]) for r in one_damping(table, path, damping)[1]]
