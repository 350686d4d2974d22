"""Draw the response spectra of a table written by rspec, alone or with
more tables and a target spectrum; or those of a table of rspec-rotd, alone
or as a suite.

usage: plot-spectrum TABLE.csv OUT.png|OUT.svg [--log|--loglog] [--title T]
                     [--format png|svg] [--size WxH] [--labels A,B,C]
                     [--unit gal|g|m/s2] [--script FILE.gp] [--add TABLE]...
                     [--target TARGET.csv [--fraction F]] [--range T1,T2]
                     [--measure rotd100|rotd50|gm|h1|h2] [--damping H] [--force]

For rspec's table: one panel each for the absolute acceleration, the
relative velocity and the relative displacement against the period, the
three components as three lines.  rspec's table names no unit: --unit says
the record's (gal is written cm/s²); without it the axes say "record unit".
For a table of rspec-rotd: one panel of its quantity at one damping (the
table's only one, or --damping H), h1, h2, RotD50 and RotD100 on a
logarithmic period axis, period 0 marked PGA; the unit is the one its
column names give.

The image format follows the output name's extension unless --format says
otherwise.  Fields the program could not fit ("********") and non-finite
values are left out of the lines as gaps, with a warning.  --script also
writes the gnuplot script, data included, for further editing.  The picture
reaches its name whole or not at all; an existing picture or script is
replaced only with --force (a regular file only), an input never.

--log               logarithmic period axis (a RotD table's always is)
--loglog            logarithmic period and value axes
--add TABLE         one more table of the same kind (repeatable), each drawn
                    in thin grey lines; the first table is then drawn bold,
                    as the mean of a suite or the record of interest.  An
                    added RotD table draws one line, its --measure
--measure M         rotd100, rotd50 (the default), gm, h1 or h2: what each
                    added RotD table draws
--damping H         the damping of a RotD table that holds several
--target TARGET.csv a target spectrum from design-spectrum (or in its layout),
                    dashed on the acceleration panel: the horizontal target
                    in black against components 1 and 2, the vertical in
                    component 3's colour.  Rows marked 0 in its column
                    "in code range" (beyond 4 s for the European code) are
                    drawn in a faded colour.  It must be in the table's unit.
--fraction F        F times the target, dotted (needs --target)
--range T1,T2       the period range, shaded on every panel
--force             replace an existing picture or script

Exit status: 0 drawn; 1 a table or target that cannot be read or is not
one, or in another unit, or gnuplot missing; 2 bad usage, a refusal to write
over a file, or the picture or the script could not be written whole.
"""

import os
import re
import shutil
import signal
import subprocess

from . import cli, outfile, units
from .rotd_table import MEASURES, column_index, is_rotd_header, one_damping, read_rotd
from .rspec_table import COLUMNS, PERIODS, read_table
from .target_table import read_target
from .textfile import NotATable, text_lines

PROG = "plot-spectrum"
COLOURS = ("#1f5fa8", "#c0392b", "#2e8b57", "#7d3c98", "#d68910", "#17a589", "#5d6d7e",
           "#a04000", "#1b4f72")
DEFAULT_SIZE = (900, 1200)
# One row above each panel's top right corner, where it covers no data.
KEY = "set key at graph 1, graph 1 right bottom horizontal Left reverse samplen 3 width 1"
# The accelerations' unit as an axis writes it, with its velocity and
# displacement: by the word a RotD table's header uses, and by --unit.
AXIS_UNITS = {
    "gal": ("cm/s²", "cm/s", "cm"),
    "ms-2": ("m/s²", "m/s", "m"),
    "g": ("g", "g × s", "g × s²"),
    "mg": ("mg", "mg × s", "mg × s²"),
    "record unit": ("record unit", "record unit × s", "record unit × s²"),
}
QUANTITY_NAMES = {
    "psa": ("PSa", "pseudo-spectral acceleration", 0),
    "sa": ("Sa", "absolute acceleration", 0),
    "psv": ("PSv", "pseudo-spectral velocity", 1),
    "sv": ("Sv", "relative velocity", 1),
    "sd": ("Sd", "relative displacement", 2),
}


def parse_args(argv):
    p = cli.Parser(PROG, __doc__, usage="%(prog)s TABLE.csv OUT.png|OUT.svg [options]")
    p.add_argument("files", nargs="*", metavar="FILE", help="the table and the picture")
    p.add_argument("--log", action="store_true")
    p.add_argument("--title")
    p.add_argument("--format")
    p.add_argument("--size")
    p.add_argument("--labels")
    p.add_argument("--unit")
    p.add_argument("--script")
    p.add_argument("--add", action="append", default=[])
    p.add_argument("--target")
    p.add_argument("--fraction")
    p.add_argument("--range")
    p.add_argument("--loglog", action="store_true")
    p.add_argument("--measure")
    p.add_argument("--damping")
    p.add_argument("--force", action="store_true")
    a = p.parse(argv, intermixed=True)
    a.log = a.log or a.loglog
    if a.measure is not None and a.measure not in MEASURES:
        raise cli.Usage("--measure must be one of %s, not %r" % (", ".join(MEASURES), a.measure))
    if a.damping is not None:
        a.damping = cli.damping(a.damping)
    if len(a.files) != 2:
        raise cli.Usage("expected a table and an output file (usage: %s TABLE.csv "
                        "OUT.png|OUT.svg [options]; %s --help says more)" % (PROG, PROG))
    a.table, a.out = a.files
    if a.size is None:
        a.size = DEFAULT_SIZE
    else:
        m = re.fullmatch(r"(\d+)x(\d+)", a.size)
        if not m or int(m.group(1)) < 200 or int(m.group(2)) < 300:
            raise cli.Usage("--size must be WIDTHxHEIGHT, at least 200x300")
        a.size = (int(m.group(1)), int(m.group(2)))
    if a.labels is None:
        a.labels = None
    else:
        a.labels = a.labels.split(",")
        if len(a.labels) != 3:
            raise cli.Usage("--labels needs three names separated by commas")
    if a.unit is not None and a.unit not in units.OPTION_WORD:
        raise cli.Usage("--unit must be gal, g or m/s2, not %r" % a.unit)
    if a.fraction is not None:
        if a.target is None:
            raise cli.Usage("--fraction needs --target")
        a.fraction = cli.positive(a.fraction, "--fraction")
    if a.range is not None:
        a.range = cli.period_range(a.range)
    if a.format is None:
        a.format = os.path.splitext(a.out)[1].lower().lstrip(".")
        if a.format not in ("png", "svg"):
            raise cli.Usage("cannot tell the image format from %r: name it .png or .svg, "
                            "or give --format" % a.out)
    elif a.format not in ("png", "svg"):
        raise cli.Usage("--format must be png or svg")
    return a


# ---------------------------------------------------------------- the data

class Figure:
    """What the picture draws: rows [period, values...], the panels as
    (y label, [(column, label, colour)]), and which panel is the
    acceleration's (where a target goes), or None."""

    def __init__(self, rows, panels, sa_panel, unit=None):
        self.rows, self.panels, self.sa_panel = rows, panels, sa_panel
        # The unit its values are in (gal, g, ms-2), where known.
        self.unit = unit
        # A RotD table's: the target's horizontal spectrum alone, and the
        # measure each added table draws (one line).
        self.horizontal_only = False
        self.measure = None


def line_ranges(numbers):
    """[5, 6, 7, 9] -> "5-7, 9"."""
    spans = []
    for n in numbers:
        if spans and spans[-1][1] == n - 1:
            spans[-1][1] = n
        else:
            spans.append([n, n])
    return ", ".join(str(a) if a == b else "%d-%d" % (a, b) for a, b in spans)


def warn_gaps(path, gaps, rows, log_axis, names):
    if gaps:
        where = []
        for col in names:
            lines = [g[0] for g in gaps if g[1] == col]
            if lines:
                kinds = sorted({g[2] if g[2][0] != "*" else "********"
                                for g in gaps if g[1] == col})
                where.append("  %s: %d (%s) on line%s %s" % (
                    col, len(lines), " ".join(kinds), "" if len(lines) == 1 else "s",
                    line_ranges(lines)))
        cli.warn(PROG, "%s: %d field%s without a finite value, drawn as gaps:\n%s"
                 % (path, len(gaps), "" if len(gaps) == 1 else "s", "\n".join(where)))
    if log_axis:
        dropped = [n for n, r in enumerate(rows, start=2) if r[0] is not None and r[0] <= 0.0]
        if dropped:
            cli.warn(PROG, "%s: period not above 0 on line%s %s, left out of the logarithmic "
                     "axis" % (path, "" if len(dropped) == 1 else "s", line_ranges(dropped)))


def rspec_figure(path, a):
    for option, value in (("--measure", a.measure), ("--damping", a.damping)):
        if value is not None:
            raise cli.Usage("%s is for a table of rspec-rotd; %s is rspec's table" % (option, path))
    rows, gaps = read_table(path)
    warn_gaps(path, gaps, rows, a.log, COLUMNS)
    axis = AXIS_UNITS[units.OPTION_WORD[a.unit] if a.unit else "record unit"]
    panels = []
    for n, (sym, name) in enumerate((("Sa", "absolute acceleration"),
                                     ("Sv", "relative velocity"),
                                     ("Sd", "relative displacement"))):
        labels = a.labels or ["component 1", "component 2", "component 3"]
        series = [(3 * n + c + 1, labels[c], COLOURS[c]) for c in range(3)]
        panels.append(("%s, %s (%s)" % (sym, name, axis[n]), series))
    return Figure(rows, panels, 0, units.OPTION_WORD[a.unit] if a.unit else None)


# What a RotD table's picture draws, of the columns it holds.
ROTD_LINES = (("h1", None), ("h2", None), ("rotd50", "RotD50"), ("rotd100", "RotD100"))


def rotd_figure(path, a):
    """The figure of a RotD table: h1, h2, RotD50 and RotD100 (those it
    holds) at one damping, on a logarithmic period axis (its periods are
    log-spaced), period 0 marked as PGA."""
    table = read_rotd(path)
    if a.unit is not None:
        raise cli.Usage("--unit is for rspec's table: %s names its unit (%s)"
                        % (path, table.unit))
    damping, block = one_damping(table, path, a.damping)
    chosen = [(column_index(table, name), label or (a.labels[n] if a.labels else name), name)
              for n, (name, label) in enumerate(ROTD_LINES)]
    chosen = [c for c in chosen if c[0] is not None]
    if not chosen:
        raise NotATable("%s: none of the columns h1, h2, rotd50, rotd100" % path)
    rows = [[r[0]] + [r[k + 1] for k, _, _ in chosen] for r in block]
    gaps = [(n, chosen[k][2], "nan") for n, r in enumerate(rows, start=2)
            for k, v in enumerate(r[1:]) if v is None]
    warn_gaps(path, gaps, rows, False, [c[2] for c in chosen])
    sym, name, kind = QUANTITY_NAMES[table.quantity]
    series = [(k + 1, label, COLOURS[k % len(COLOURS)]) for k, (_, label, _) in enumerate(chosen)]
    label = "%s, %s, damping %g (%s)" % (sym, name, damping, AXIS_UNITS[table.unit][kind])
    unit = table.unit if table.unit != "record unit" else None
    figure = Figure(rows, [(label, series)], 0 if kind == 0 else None, unit)
    figure.horizontal_only = True
    return figure, table, damping


def read_figure(path, a):
    """The figure of the first table, and a reader of added tables that
    checks they are of the same kind: an added rspec table gives its rows, an
    added RotD table the rows of its --measure (rotd50 by default)."""
    lines = text_lines(path, "spectrum table")
    if lines and is_rotd_header(lines[0]):
        a.log = True
        figure, first, damping = rotd_figure(path, a)
        measure = a.measure or "rotd50"
        figure.measure = measure

        def more(other):
            t = read_rotd(other)
            if (t.quantity, t.unit) != (first.quantity, first.unit):
                raise NotATable("%s: not a table like %s (%s in %s, not %s in %s)"
                                % (other, path, t.quantity, t.unit, first.quantity, first.unit))
            k = column_index(t, measure)
            if k is None:
                raise NotATable("%s: no column %s (--measure)" % (other, measure))
            rows = one_damping(t, other, damping)[1]
            # The measure in each of the figure's columns: drawn once, grey.
            return [[r[0]] + [r[k + 1]] * len(figure.rows[0][1:]) for r in rows]
        return figure, more

    def more(other):
        rows, gaps = read_table(other)
        warn_gaps(other, gaps, rows, a.log, COLUMNS)
        return rows
    return rspec_figure(path, a), more


# ---------------------------------------------------------------- the script

def series_blocks(rows, column, log_axis, log_values=False):
    """gnuplot data for one line: runs of points separated by a blank line,
    so that a missing value breaks the line instead of being bridged.  Points
    with no neighbour in their run are returned apart, to be drawn as dots.
    A logarithmic axis leaves out what it cannot show (0 and below)."""
    runs, run = [], []
    for r in rows:
        p, v = r[0], r[column]
        if p is None or v is None or (log_axis and p <= 0.0) or (log_values and v <= 0.0):
            if run:
                runs.append(run)
            run = []
        else:
            run.append((p, v))
    if run:
        runs.append(run)
    lines = [r for r in runs if len(r) > 1]
    dots = [r[0] for r in runs if len(r) == 1]

    def fmt(points):
        return "\n".join("%r %r" % pv for pv in points)
    return "\n\n".join(fmt(r) for r in lines), fmt(dots)


def quote(s):
    """A gnuplot single-quoted string: only the quote itself is special."""
    return "'" + s.replace("'", "''") + "'"


def target_blocks(target, col, log_axis=False, log_values=False):
    """gnuplot data for one target line: the runs inside the code's range and
    the runs beyond it.  A run beyond starts at the last point inside, so that
    the two meet; a missing value (or one a logarithmic axis cannot show)
    breaks the line."""
    def missing(r):
        return r[col] is None or (log_axis and r[0] <= 0.0) or (log_values and r[col] <= 0.0)

    runs = {True: [], False: []}
    last = None
    for a, b in zip(target, target[1:]):
        if missing(a) or missing(b):
            last = None
            continue
        inside = a[3] and b[3]
        if last is not None and last[0] == inside:
            last[1].append((b[0], b[col]))
        else:
            last = (inside, [(a[0], a[col]), (b[0], b[col])])
            runs[inside].append(last[1])
    return ["\n\n".join("\n".join("%r %r" % pv for pv in run) for run in runs[k])
            for k in (True, False)]


# Line styles of the layers added to the plain picture.  The target is
# dashed and its fraction dotted; beyond the code's range both keep their
# pattern in a faded colour, so that "beyond code range" and "0.9 x target"
# differ in pattern and in colour.
ADDED_COLOUR = "lc rgb '#b4b4b4'"
ADDED = "lw 1 " + ADDED_COLOUR
MEASURE_NAMES = {"rotd100": "RotD100", "rotd50": "RotD50", "gm": "geometric mean",
                 "h1": "h1", "h2": "h2"}
TARGET_COLOURS = ("#000000", COLOURS[2])
FADED_COLOURS = ("#a6a6a6", "#a9d5bc")
TARGET_NAMES = ("target, horizontal", "target, vertical")
DASHES, DOTS = "dt (10,4) lw 2.5", "dt (1,2.5) lw 2.5"
RANGE_FILL = "#e6e6e6"


def layers_sa(a, target, components=(0, 1)):
    """(plot item, legend title or None) of the acceleration panel beyond the
    table's own lines: the target, its fraction, and the legend entries of
    the target's part beyond the code's range and of the period range."""
    items = []
    if target is not None:
        for c in components:
            blocks = [(name, block) for name, block in
                      zip("IB", target_blocks(target, c + 1, a.log, a.loglog)) if block]
            layers = [(DASHES, "$2", TARGET_NAMES[c])]
            if a.fraction is not None:
                layers.append((DOTS, "$2*%r" % a.fraction,
                               "%g × target" % a.fraction if c == 0 else None))
            for pattern, value, title in layers:
                for n, (name, _) in enumerate(blocks):
                    colour = (TARGET_COLOURS if name == "I" else FADED_COLOURS)[c]
                    items.append(("$T%d%s using 1:(%s) with lines %s lc rgb '%s'"
                                  % (c + 1, name, value, pattern, colour),
                                  title if n == 0 else None))
        if any(not r[3] for r in target):
            items.append(("keyentry with lines %s lc rgb '%s'" % (DASHES, FADED_COLOURS[0]),
                          "beyond code range"))
    if a.range is not None:
        items.append(("keyentry with boxes fs solid fc rgb '%s'" % RANGE_FILL,
                      "periods %g-%g s" % a.range))
    return items


def key_rows(titles, width):
    """Rows the legend of TITLES takes in a panel of an image WIDTH pixels
    wide, counting on at most as many columns as gnuplot fits (a generous
    9 pixels a character for the 11-point font)."""
    column = (max(len(t) for t in titles) + 7) * 9.0
    columns = max(1, int((width - 126) / column))
    return -(-len(titles) // columns)


def gnuplot_script(figure, out, a, added=(), target=None):
    rows = figure.rows
    width, height = a.size
    if a.format == "png":
        term = "pngcairo size %d,%d font 'Sans,11' noenhanced" % (width, height)
    else:
        term = "svg size %d,%d font 'Sans,11' noenhanced background '#ffffff'" % (width, height)
    # The legend counts the added records (each draws a line per column, or
    # the one line of its measure for RotD tables).
    added_title = "%d added record%s" % (len(added), "" if len(added) == 1 else "s")
    if figure.measure:
        added_title += " (%s)" % MEASURE_NAMES[figure.measure]
    columns_all = [k for _, series in figure.panels for k, _, _ in series]
    added_columns = columns_all[:1] if figure.measure else columns_all
    components = (1,) if figure.horizontal_only else (1, 2)
    if target is None or figure.sa_panel is None:
        target = None
    # Period 0 (the peak ground acceleration) on a logarithmic axis: a mark
    # half the smallest period to the left, labelled PGA.
    positive = [r[0] for r in rows if r[0] is not None and r[0] > 0.0]
    zero = [r for r in rows if r[0] == 0.0] + [r for r in target or () if r[0] == 0.0]
    x_pga = min(positive) / 2 if a.log and zero and positive else None
    s = []

    def pga(name, values):
        """A datablock of the points at period 0; its name, or None."""
        points = ["%r %r" % (x_pga, v) for v in values
                  if v is not None and (v > 0.0 or not a.loglog)]
        if x_pga is None or not points:
            return None
        s.append("$%s << EOD\n%s\nEOD" % (name, "\n".join(points)))
        return "$" + name

    pga_items = {}
    for k in columns_all:
        block, dots = series_blocks(rows, k, a.log, a.loglog)
        # An empty datablock cannot be plotted; a lone NaN point is skipped.
        s.append("$L%d << EOD\n%s\nEOD" % (k, block or "NaN NaN"))
        s.append("$D%d << EOD\n%s\nEOD" % (k, dots or "NaN NaN"))
        pga_items[k] = pga("P%d" % k, [r[k] for r in rows if r[0] == 0.0])
    added_pga = []
    for n, more in enumerate(added, start=1):
        for k in added_columns:
            # Lone points of these thin lines are left out.
            block = series_blocks(more, k, a.log, a.loglog)[0]
            s.append("$A%d_%d << EOD\n%s\nEOD" % (n, k, block or "NaN NaN"))
        added_pga.append(pga("AP%d" % n, [r[added_columns[0]] for r in more if r[0] == 0.0]))
    target_pga = []
    if target is not None:
        for c in components:
            for name, block in zip("IB", target_blocks(target, c, a.log, a.loglog)):
                if block:
                    s.append("$T%d%s << EOD\n%s\nEOD" % (c, name, block))
            target_pga.append((c, pga("TP%d" % c, [r[c] for r in target if r[0] == 0.0])))
    s.append("set terminal " + term)
    s.append("set output " + quote(out))
    s.append("set datafile missing 'NaN'")
    # Margins in pixels, so that the axis titles, the legend row and the
    # period label keep their room at any image size.  The first panel's
    # legend grows upwards by a row of 18 pixels for each row its entries take.
    sa_layers = layers_sa(a, target, tuple(c - 1 for c in components))
    sa_layers += [("%s using 1:2 with points pt 4 ps 1.6 lw 2 lc rgb '%s'"
                   % (name, TARGET_COLOURS[c - 1]), None) for c, name in target_pga if name]
    first = [label for _, label, _ in figure.panels[0][1]]
    titles = [t for _, t in sa_layers if t] + first + ([added_title] if added else [])
    left, right, bottom = 90.0 / width, 1 - 36.0 / width, 72.0 / height
    top = 1 - ((72.0 if a.title else 36.0) + 18.0 * (key_rows(titles, width) - 1)) / height
    s.append("set multiplot layout %d,1 margins %.4f,%.4f,%.4f,%.4f spacing 0,%.4f"
             % (len(figure.panels), left, right, bottom, top, 90.0 / height)
             + (" title " + quote(a.title) + " font 'Sans,14'" if a.title else ""))
    s.append("set grid")
    s.append(KEY)
    s.append("set xlabel 'Period (s)'")
    yrange = "set yrange [*:*]" if a.loglog else "set yrange [*<0:*]"
    s.append(yrange)
    if a.loglog:
        s.append("set logscale y")
    if a.log:
        s.append("set logscale x")
        s.append("set mxtics 10")
        if x_pga is not None:
            # The mark inside the frame, its tic labelled.
            s.append("set xrange [%r:*]" % (x_pga / 1.5))
            s.append("set xtics add ('PGA' %r)" % x_pga)
        else:
            s.append("set autoscale xfixmin")
    else:
        s.append("set xrange [0:*]")
    s.append("set autoscale xfixmax")
    if a.range is not None:
        s.append("set object 1 rect from first %r, graph 0 to first %r, graph 1 behind "
                 "fc rgb '%s' fs solid noborder" % (a.range + (RANGE_FILL,)))
    periods = [r[0] for r in rows if r[0] is not None and (r[0] > 0.0 or not a.log)]
    bold = "lw 3" if added else "lw 2"
    for n, (ylabel, series) in enumerate(figure.panels):
        s.append("set ylabel %s" % quote(ylabel))
        columns = [k for k, _, _ in series]
        more = [item + (" title " + quote(t) if t else " notitle")
                for item, t in sa_layers] if n == figure.sa_panel else []
        if (all(r[k] is None for r in rows for k in columns)
                and all(r[k] is None for more_rows in added for r in more_rows
                        for k in columns)
                and not any(p.startswith("$T") for p in more)):
            # gnuplot refuses a plot without a single point: draw the empty
            # frame over the table's periods and say why it is empty.
            lo, hi = (min(periods), max(periods)) if periods else (PERIODS[0], PERIODS[-1])
            lo = lo if a.log else 0.0
            s.append("set xrange [%r:%r]" % (lo, hi if hi > lo else lo * 2))
            s.append("set yrange [0:1]")
            s.append("set label 1 'no finite values in the table' at graph 0.5,0.5 center")
            s.append("unset key")
            s.append("plot -1 notitle")
            s.append("unset label 1")
            s.append(KEY)
            s.append("set xrange [%s:*]" % ("*" if a.log else "0"))
            s.append(yrange)
            continue
        parts = []
        for m in range(1, len(added) + 1):
            for k in columns if not figure.measure else columns[:1]:
                title = "title " + quote(added_title) if m == 1 and k == columns[0] else "notitle"
                parts.append("$A%d_%d using 1:2 with lines %s %s" % (m, k, ADDED, title))
            if added_pga[m - 1] and n == 0:
                parts.append("%s using 1:2 with points pt 5 ps 0.5 %s notitle"
                             % (added_pga[m - 1], ADDED_COLOUR))
        for k, label, colour in series:
            parts.append("$L%d using 1:2 with lines %s lc rgb '%s' title %s"
                         % (k, bold, colour, quote(label)))
            parts.append("$D%d using 1:2 with points pt 7 ps 0.6 lc rgb '%s' notitle"
                         % (k, colour))
            if pga_items[k]:
                parts.append("%s using 1:2 with points pt 5 ps 1.2 lc rgb '%s' notitle"
                             % (pga_items[k], colour))
        s.append("plot " + ", \\\n     ".join(parts + more))
    s.append("unset multiplot")
    s.append("set output")
    return "\n".join(s) + "\n"


# ---------------------------------------------------------------- drawing

# The end of a whole picture: a PNG's last chunk (IEND, its CRC), an SVG's
# closing tag.
PNG_START = b"\x89PNG\r\n\x1a\n"
PNG_END = b"\x00\x00\x00\x00IEND\xaeB`\x82"


def whole(path, fmt):
    """Whether the picture at PATH is whole (gnuplot reports no failure to
    write: a full disk leaves a cut file and status 0)."""
    with open(path, "rb") as f:
        data = f.read()
    if fmt == "png":
        return data.startswith(PNG_START) and data.endswith(PNG_END)
    return data.rstrip().endswith(b"</svg>")


def draw(script_for, out, a, inputs):
    """gnuplot draws into the output while it is still unnamed (or under a
    temporary name); only a whole picture is put at its name."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        raise cli.Failure("gnuplot is not installed (Debian package gnuplot-nox)")
    picture = outfile.pending(out, a.force, inputs)
    try:
        done = subprocess.run([gnuplot], input=script_for(picture.path), text=True,
                              capture_output=True, pass_fds=(picture.fd,))
        if done.returncode != 0:
            if done.returncode < 0:
                why = "gnuplot ended by signal %s" % signal.Signals(-done.returncode).name
            else:
                why = "gnuplot failed (status %d)" % done.returncode
            said = " / ".join(done.stderr.strip().split("\n"))
            raise cli.OutputError("cannot write %s: %s%s" % (out, why, ": " + said if said else ""))
        if not whole(picture.path, a.format):
            raise cli.OutputError("cannot write %s: the picture gnuplot wrote is cut short "
                                  "(a full disk?)" % out)
        picture.commit()
    finally:
        picture.discard()


def body(argv):
    a = parse_args(argv)
    # Refused before the work: an output over an input, over a file without
    # --force, or over anything but a regular file; the two outputs the same.
    inputs = [a.table] + a.add + ([a.target] if a.target else [])
    outfile.check(a.out, a.force, inputs)
    if a.script:
        outfile.check(a.script, a.force, inputs)
        if os.path.realpath(a.script) == os.path.realpath(a.out):
            raise cli.Usage("--script %s: the script and the picture are the same file" % a.script)
    figure, read_more = read_figure(a.table, a)
    added = [read_more(path) for path in a.add]
    target = None
    if a.target is not None:
        target, unit = read_target(a.target)
        if figure.sa_panel is None:
            raise cli.Usage("--target: %s holds no acceleration to set against a target"
                            % a.table)
        if a.fraction is not None:
            cli.finite(a.fraction * max(max(r[1], r[2] or 0.0) for r in target),
                       "--fraction %g" % a.fraction)
        if unit is not None and figure.unit is not None and unit != figure.unit:
            raise cli.Failure("--target: %s is in %s, the table %s in %s: one unit for both"
                              % (a.target, unit, a.table, figure.unit))
    if a.script:
        try:
            outfile.place(a.script, gnuplot_script(figure, a.out, a, added, target), a.force,
                          inputs)
        except cli.OutputError as e:
            raise cli.OutputError("%s (the script)" % e)
    draw(lambda path: gnuplot_script(figure, path, a, added, target), a.out, a, inputs)


def main(argv=None):
    return cli.main(PROG, body, argv)
