"""The target spectrum's layout (written by design-spectrum, or by hand):
a header, then rows of period, horizontal Sa and vertical Sa (empty where
the code defines none), optionally a fourth column "in code range": 1 where
the code defines the spectrum, 0 where the row holds the formula carried
beyond the code's last period."""

from .rspec_table import NUMBER
from .textfile import NotATable, text_lines

COLUMNS = ["period(s)", "Sa horizontal", "Sa vertical"]
RANGE_COLUMN = "in code range"
HEADER = ", ".join(COLUMNS + [RANGE_COLUMN])


def read_target(path):
    """Rows (period, horizontal, vertical or None, in code range) of a target
    spectrum, periods positive and increasing, values not negative."""
    lines = text_lines(path, "target spectrum")
    names = [w.strip() for w in lines[0].split(",")] if lines else []
    if names not in (COLUMNS, COLUMNS + [RANGE_COLUMN]):
        got = lines[0] if lines else "(empty file)"
        raise NotATable("%s: not a target spectrum: line 1 is not %r (optionally with %r)"
                        "; found %r" % (path, ", ".join(COLUMNS), RANGE_COLUMN, got[:100]))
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
            elif NUMBER.fullmatch(word) and float(word) >= 0.0:
                values.append(float(word))
            else:
                raise NotATable("%s: line %d, %s: %r is not a number of 0 or more"
                                % (path, lineno, name, word))
        if values[0] <= 0.0 or (rows and values[0] <= rows[-1][0]):
            raise NotATable("%s: line %d: the periods must be above 0 and increasing"
                            % (path, lineno))
        defined = True
        if len(fields) == 4:
            if fields[3] not in ("0", "1"):
                raise NotATable("%s: line %d, %s: %r is neither 1 nor 0"
                                % (path, lineno, RANGE_COLUMN, fields[3]))
            defined = fields[3] == "1"
        rows.append((values[0], values[1], values[2], defined))
    if not rows:
        raise NotATable("%s: the target has a header but no rows" % path)
    return rows


def render(rows, factor):
    """The target's text: ROWS of (period, horizontal, vertical or None, in
    code range), the values times FACTOR."""
    lines = [HEADER]
    for t, h, v, defined in rows:
        cells = ["%8.4f" % t, "%12.6g" % (h * factor), "" if v is None else "%12.6g" % (v * factor),
                 "1" if defined else "0"]
        lines.append(",".join(cells))
    return "\n".join(lines) + "\n"
