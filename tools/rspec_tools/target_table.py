"""The target spectrum's layout (written by design-spectrum, or by hand):
a header, then rows of period, horizontal Sa and vertical Sa (empty where
the code defines none), optionally a fourth column "in code range": 1 where
the code defines the spectrum, 0 where the row holds the formula carried
beyond the code's last period.

The header names the unit of the values in parentheses,

    period(s), Sa horizontal (gal), Sa vertical (gal), in code range

(gal, g or ms-2, the records' own words); a header without the unit is
read too, its unit not named.  The first row may be at period 0 (the code's
zero-period value); the periods increase strictly."""

import re

from .cli import number
from .textfile import NotATable, text_lines
from .units import WORDS

COLUMNS = ["period(s)", "Sa horizontal", "Sa vertical"]
RANGE_COLUMN = "in code range"
_UNIT = re.compile(r"(Sa horizontal|Sa vertical) \(([^()]*)\)")


def header(unit):
    """The header line for values in UNIT (gal, g or ms-2)."""
    return "period(s), Sa horizontal (%s), Sa vertical (%s), %s" % (unit, unit, RANGE_COLUMN)


def _names(path, line):
    """The header's column names (without units) and the unit, or None."""
    names = [w.strip() for w in line.split(",")]
    units = set()
    for k in (1, 2):
        m = _UNIT.fullmatch(names[k]) if k < len(names) else None
        if m:
            names[k] = m.group(1)
            units.add(m.group(2))
    if names not in (COLUMNS, COLUMNS + [RANGE_COLUMN]):
        raise NotATable("%s: not a target spectrum: line 1 is not %r (optionally with %r)"
                        "; found %r" % (path, header("gal"), RANGE_COLUMN, line[:100]))
    if len(units) > 1 or (units and not line.count("(") == 3):
        raise NotATable("%s: line 1: name one unit for both columns, or none" % path)
    unit = units.pop() if units else None
    if unit is not None and unit not in WORDS:
        raise NotATable("%s: line 1: unknown unit %r (%s)" % (path, unit, ", ".join(WORDS)))
    return names, unit


def read_target(path):
    """(rows, unit) of a target spectrum: rows (period, horizontal, vertical
    or None, in code range), periods 0 or more and strictly increasing,
    values not negative; unit gal, g, ms-2, or None where the header names
    none."""
    lines = text_lines(path, "target spectrum")
    if not lines:
        raise NotATable("%s: not a target spectrum: the file is empty" % path)
    names, unit = _names(path, lines[0])
    rows = []
    for lineno, line in enumerate(lines[1:], start=2):
        fields = [w.strip() for w in line.split(",")]
        if len(fields) != len(names):
            raise NotATable("%s: line %d: %d fields, the header has %d"
                            % (path, lineno, len(fields), len(names)))
        values = []
        for name, word in zip(names[:3], fields):
            if word == "" and name == COLUMNS[2]:
                values.append(None)
            elif number(word) is not None and number(word) >= 0.0:
                values.append(number(word))
            else:
                raise NotATable("%s: line %d, %s: %r is not a number of 0 or more"
                                % (path, lineno, name, word))
        if rows and values[0] <= rows[-1][0]:
            raise NotATable("%s: line %d: the periods must increase strictly (%s after %s)"
                            % (path, lineno, fields[0], "%g" % rows[-1][0]))
        defined = True
        if len(fields) == 4:
            if fields[3] not in ("0", "1"):
                raise NotATable("%s: line %d, %s: %r is neither 1 nor 0"
                                % (path, lineno, RANGE_COLUMN, fields[3]))
            defined = fields[3] == "1"
        rows.append((values[0], values[1], values[2], defined))
    if not rows:
        raise NotATable("%s: the target has a header but no rows" % path)
    return rows, unit


def render(rows, factor, unit):
    """The target's text: ROWS of (period, horizontal, vertical or None, in
    code range), the values times FACTOR, in UNIT."""
    lines = [header(unit)]
    for t, h, v, defined in rows:
        # Four decimals, as rspec's table writes periods, where they say it
        # exactly; else the shortest text of the number.
        cells = ["%8.4f" % t if float("%.4f" % t) == t else repr(t), "%12.6g" % (h * factor), "" if v is None else "%12.6g" % (v * factor),
                 "1" if defined else "0"]
        lines.append(",".join(cells))
    return "\n".join(lines) + "\n"
