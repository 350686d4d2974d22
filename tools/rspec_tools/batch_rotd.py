"""rspec-batch with --rotd: what the batch reads from each record's RotD
table and measures, and the suite's means of the RotD tables; and the unit
each record's header names (one unit per suite)."""

import math
import os
import re
import stat

from .rotd_table import read_rotd, shortest
from .textfile import NotATable, text_lines
from .units import WORDS

# Per record: the measures and RotD values the summary adds, at the first
# damping.  (column, (measures row, measures column)) or (column, (RotD
# column, period)).
SUMMARY_MEASURES = (("pga_rotd50", ("rotd50", "pga")), ("pgv_rotd50", ("rotd50", "pgv")),
                    ("arias_h1", ("h1", "arias")), ("arias_h2", ("h2", "arias")),
                    ("d5_95_h1", ("h1", "d5_95")), ("d5_95_h2", ("h2", "d5_95")))
SUMMARY_SPECTRUM = (("psa_rotd50_0.2s", ("rotd50", 0.2)), ("psa_rotd100_0.2s", ("rotd100", 0.2)),
                    ("psa_rotd50_1s", ("rotd50", 1.0)), ("psa_rotd100_1s", ("rotd100", 1.0)))
SUMMARY_COLUMNS = [c for c, _ in SUMMARY_MEASURES + SUMMARY_SPECTRUM]
MEAN = "mean.rotd.csv"
LOGMEAN = "logmean.rotd.csv"
# A table of rspec-rotd's and its measures, beside the record's table.
TABLE_EXT = ".rotd.csv"
MEASURES_EXT = ".measures.csv"
MEASURES_ROWS = ("h1", "h2", "v", "rotd50", "rotd100")


class Rotd:
    """A RotD table as text: its header, its rows' key texts (damping,
    period) and value texts."""

    def __init__(self, header, keys, values):
        self.header, self.keys, self.values = header, keys, values


def read_rotd_text(path):
    """The RotD table in PATH as text, read and checked by read_rotd (a
    header rspec-rotd writes, rows of its width of numbers), every value
    finite.  Raises NotATable."""
    table = read_rotd(path)
    for _, rows in table.blocks:
        if any(v is None for row in rows for v in row):
            raise NotATable("%s: a value that is not finite" % path)
    lines = text_lines(path, "RotD table")
    cells = [line.split(",") for line in lines[1:]]
    return Rotd(lines[0], [c[:2] for c in cells], [c[2:] for c in cells])


def read_measures(path):
    """{row: {measure: text}} of a measures file ("pga(gal)" read as
    "pga").  Raises NotATable."""
    lines = text_lines(path, "measures table")
    names = [re.sub(r"\(.*\)$", "", n) for n in (lines[0].split(",") if lines else [])]
    if names[:1] != ["component"] or [l.split(",")[0] for l in lines[1:]] != list(MEASURES_ROWS):
        raise NotATable("%s: not the measures rspec-rotd writes" % path)
    out = {}
    for line in lines[1:]:
        cells = line.split(",")
        if len(cells) != len(names):
            raise NotATable("%s: a row of %d fields, the header has %d"
                            % (path, len(cells), len(names)))
        out[cells[0]] = dict(zip(names[1:], cells[1:]))
    return out


def summary_fields(table, measures):
    """The summary's RotD fields of a record, as its files print them ("" where
    a file holds none)."""
    out = [measures.get(row, {}).get(col, "") for _, (row, col) in SUMMARY_MEASURES]
    columns = [re.sub(r"^[a-z]+_|\(.*\)$", "", n) for n in table.header.split(",")[2:]]
    first = table.keys[0][0]
    for _, (col, period) in SUMMARY_SPECTRUM:
        text = ""
        if col in columns:
            for (damping, p), values in zip(table.keys, table.values):
                if damping == first and float(p) == period:
                    text = values[columns.index(col)]
                    break
        out.append(text)
    return out


def means(tables):
    """(mean, logmean) texts of the RotD tables of the records that
    succeeded, or raise NotATable when their layouts differ.  The mean is
    the arithmetic mean of each value cell; the log mean gives for each value
    column its geometric mean and beside it sigma_ln_NAME, the sample
    standard deviation (n - 1) of the natural logarithms (empty for one
    table); a cell where any table holds a value of zero or below is left
    empty there."""
    first = tables[0]
    for t in tables[1:]:
        if t.header != first.header or t.keys != first.keys:
            raise NotATable("the RotD tables differ in their columns, dampings or periods")
    n = len(tables)
    names = first.header.split(",")
    mean = [first.header]
    log = [",".join(names[:2] + [x for name in names[2:] for x in (name, "sigma_ln_" + name)])]
    for i, key in enumerate(first.keys):
        cells = [[float(t.values[i][c]) for t in tables] for c in range(len(names) - 2)]
        mean.append(",".join(key + [shortest(math.fsum(v) / n) for v in cells]))
        row = list(key)
        for v in cells:
            if min(v) <= 0:
                row += ["", ""]
                continue
            logs = [math.log(x) for x in v]
            m = math.fsum(logs) / n
            sd = math.sqrt(math.fsum((x - m) ** 2 for x in logs) / (n - 1)) if n > 1 else None
            row += [shortest(math.exp(m)), "" if sd is None else shortest(sd)]
        log.append(",".join(row))
    return "\n".join(mean) + "\n", "\n".join(log) + "\n"


# ---------------------------------------------------------------- units

_UNIT = re.compile(r"\(([^()]*)\)$")


def record_unit(path):
    """The unit a record's header words name ("gal", "g", "mg", "ms-2"), or
    None where none names one (or they name different ones, or the record
    is no regular file that can be read), as the programs read it: the first four words of the first line, a unit in a
    word's closing parentheses."""
    try:
        if not stat.S_ISREG(os.stat(path).st_mode):
            return None
        with open(path, "rb") as f:
            head = f.read(4096).split(b"\n", 1)[0].decode("latin-1")
    except OSError:
        return None
    found = None
    for word in re.split(r"[\s,]+", head.strip())[:4]:
        m = _UNIT.search(word)
        u = m.group(1).lower() if m else None
        if u not in WORDS:
            continue
        if found is not None and u != found:
            return None
        found = u
    return found
