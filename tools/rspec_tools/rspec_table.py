"""rspec's table: its layout, the period grid and the record capacity (the
one home of each in the package), and reading a table exactly (each field
as an integer count of its last decimal) or as floats."""

import math
import operator
import re

from .textfile import NotATable, text_lines

# The layout: a header, then one row per period of ten fixed-point fields,
# each FIELD_WIDTH characters wide, with DECIMALS decimals (the period, then
# Sa, Sv and Sd of the three components), asterisks where a value does not
# fit.
HEADER = " period(s), acc 1, acc 2, acc 3, vel 1, vel 2, vel 3, dis 1, dis 2, dis 3"
COLUMNS = HEADER.strip().split(", ")
FIELD_WIDTH = 8
DECIMALS = (4,) + (2,) * 9
NO_VALUE = "*" * FIELD_WIDTH

# The period grid: PERIOD_COUNT periods, PERIOD_STEP apart, from PERIOD_STEP.
PERIOD_COUNT = 300
PERIOD_STEP = 0.05
PERIODS = [round(k * PERIOD_STEP, 10) for k in range(1, PERIOD_COUNT + 1)]
# The most samples a record may hold.
CAPACITY = 33000

NUMBER = re.compile(r"-?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?")
NON_FINITE = {"nan", "-nan", "inf", "-inf", "infinity", "-infinity"}


def period_text(period):
    """A period as the table prints it, e.g. "  0.2000"."""
    return field(round(period * 10 ** DECIMALS[0]), DECIMALS[0])


def field(scaled, decimals):
    """A fixed-point field as rspec writes it: right-justified in its width,
    no sign on a zero, asterisks when it does not fit."""
    neg = scaled < 0
    digits = str(abs(scaled)).rjust(decimals + 1, "0")
    text = digits[:-decimals] + "." + digits[-decimals:]
    if neg:
        text = "-" + text
    return text.rjust(FIELD_WIDTH) if len(text) <= FIELD_WIDTH else NO_VALUE


def half_even(total, count):
    """total / count rounded to a whole number, a half to the even one."""
    q, r = divmod(total, count)
    if 2 * r > count or (2 * r == count and q % 2):
        q += 1
    return q


def row_text(cells):
    return ",".join(cells) + "\n"


def check_period(path, lineno, period, before, text):
    """A row's period: a number above the one before (a table with rows
    swapped, or a period twice, is not a table)."""
    if period is None:
        raise NotATable("%s: line %d: the period %r is not a number" % (path, lineno, text))
    if before is not None and period <= before:
        raise NotATable("%s: line %d: the periods must increase strictly (%s after %r)"
                        % (path, lineno, text, before))


# ---------------------------------------------------------------- as floats

def read_table(path):
    """Rows of ten values (None where the table holds no finite number) and
    the list of (line, column, text) of those gaps.  A short table (a run cut
    off) is read as far as it goes."""
    lines = text_lines(path, "spectrum table")
    if not lines or lines[0] != HEADER:
        got = lines[0] if lines else "(empty file)"
        raise NotATable("%s: not a spectrum table: line 1 is not the header %r; found %r"
                        % (path, HEADER, got[:100]))
    rows, gaps = [], []
    for lineno, line in enumerate(lines[1:], start=2):
        fields = line.split(",")
        if len(fields) != len(COLUMNS):
            raise NotATable("%s: line %d: %d fields, a table row has %d"
                            % (path, lineno, len(fields), len(COLUMNS)))
        row = []
        for col, text in zip(COLUMNS, fields):
            word = text.strip()
            if NUMBER.fullmatch(word) and math.isfinite(float(word)):
                row.append(float(word))
            elif (word and set(word) == {"*"}) or word.lower() in NON_FINITE:
                row.append(None)
                gaps.append((lineno, col, word))
            else:
                raise NotATable("%s: line %d, %s: %r is not a number" % (path, lineno, col, text))
        check_period(path, lineno, row[0], rows[-1][0] if rows else None, fields[0].strip())
        rows.append(row)
    if not rows:
        raise NotATable("%s: the table has a header but no rows" % path)
    return rows, gaps


# ---------------------------------------------------------------- exactly

class Table:
    """The rows of a whole table: the field texts and their values as exact
    integers in units of the field's last decimal (None where the table
    printed no number: asterisks, nan, inf), both flat, row by row."""

    def __init__(self, texts, vals):
        self.texts, self.vals = texts, vals


# A body of whole rows of numbers only, as rspec writes them: read in one go.
_PLAIN_BODY = re.compile(r"(?:[ \d-]{%d}\d\.\d{%d}(?:,[ \d-]{%d}\d\.\d{%d}){%d}\n){%d}" % (
    FIELD_WIDTH - DECIMALS[0] - 2, DECIMALS[0], FIELD_WIDTH - DECIMALS[1] - 2, DECIMALS[1],
    len(COLUMNS) - 1, PERIOD_COUNT))


def read_exact(path):
    """The whole table in a file, or None when the file is not one."""
    try:
        with open(path, encoding="ascii", errors="replace", newline="") as f:
            text = f.read()
    except OSError:
        return None
    text = text.replace("\r\n", "\n")
    if not text.startswith(HEADER + "\n"):
        return None
    body = text[len(HEADER) + 1:]
    if _PLAIN_BODY.fullmatch(body):
        flat = body.replace("\n", ",").split(",")[:-1]
        table = Table(flat, list(map(int, body.replace(".", "").replace("\n", ",")
                                     .split(",")[:-1])))
        return table if _increasing(table) else None
    lines = body.split("\n")
    if lines[-1] == "":
        lines.pop()
    rows = [line.split(",") for line in lines]
    if len(rows) != PERIOD_COUNT or any(len(r) != len(COLUMNS) for r in rows):
        return None
    flat = [t for r in rows for t in r]
    table = Table(flat, [scaled(t, DECIMALS[i % len(COLUMNS)]) for i, t in enumerate(flat)])
    return table if _increasing(table) else None


def _increasing(table):
    """Whether the periods of TABLE are numbers that increase strictly."""
    periods = table.vals[::len(COLUMNS)]
    return None not in periods and all(a < b for a, b in zip(periods, periods[1:]))


def scaled(text, decimals):
    """The printed value as an exact integer count of its last decimal
    place, or None for a field without a value (asterisks, nan, inf)."""
    t = text.strip()
    if len(t) < decimals + 2 or t[-decimals - 1] != "." or not t[-1].isdigit():
        return None
    try:
        return int(t[:-decimals - 1] + t[-decimals:])
    except ValueError:
        return None


class Mean:
    """Cell by cell mean of the printed values of whole tables, kept as exact
    sums (a batch may hold thousands of tables).  Each mean is rounded half to
    even to the column's decimals; a cell where any table printed no number
    gets asterisks."""

    def __init__(self):
        self.count = 0
        self.sums = [0] * (PERIOD_COUNT * len(COLUMNS))

    def add(self, table):
        self.add_sums(1, table.vals)

    def add_sums(self, count, sums):
        """Sums of COUNT tables, cell by cell (None for a cell without a value)."""
        self.count += count
        if None in sums or None in self.sums:
            self.sums = [None if a is None or b is None else a + b
                         for a, b in zip(self.sums, sums)]
        else:
            self.sums = list(map(operator.add, self.sums, sums))

    def table(self):
        width = len(COLUMNS)
        cells = [NO_VALUE if v is None else
                 field(half_even(v, self.count), DECIMALS[i % width])
                 for i, v in enumerate(self.sums)]
        return HEADER + "\n" + "".join(
            row_text(cells[i:i + width]) for i in range(0, len(cells), width))
