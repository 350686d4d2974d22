"""Write a design (target) spectrum, at the periods of rspec's table or others.

usage: design-spectrum --ec8 TYPE,GROUND,AG [--damping H] [options]
       design-spectrum --asce7 SDS,SD1,TL [options]
options: [--periods nga|table|LIST] [--scale F] [--unit gal|g|m/s2]
         [-o FILE [--force]]

--ec8 TYPE,GROUND,AG   elastic spectrum of the European seismic code
    (EN 1998-1, 3.2.2.2 horizontal and 3.2.2.3 vertical): TYPE 1 or 2,
    GROUND A, B, C, D or E, AG the design ground acceleration on rock in g
    (already multiplied by the importance factor; above 2 g is refused as a
    slip).  --damping H is the viscous damping as a fraction of critical
    (default 0.05, as in every tool); it sets the correction
    eta = max(0.55, sqrt(10 / (5 + 100 H))) of both components.
    The code defines these spectra up to 4 s.  The rows beyond 4 s hold the
    formula's values all the same, marked 0 in the last column; plot-spectrum
    draws that part of the target with a thinner, sparser dash.
--asce7 SDS,SD1,TL     two-period design spectrum of the US building code
    (ASCE/SEI 7, 11.4.6), SDS and SD1 in g (above 5 g is refused as a
    slip), TL in seconds.  That form defines no vertical spectrum: the
    vertical column is left empty.
--periods nga|table|LIST  the periods of the rows: table (the default), the
                       300 periods of rspec's table, 0.05 s to 15.00 s in
                       steps of 0.05 s; nga, period 0 and the 111 periods
                       of rspec-rotd's default list (0.01 s to 20 s); or
                       LIST, periods in seconds separated by commas,
                       increasing.  At period 0 the spectra give the code's
                       zero-period value: ag S (the vertical avg) for the
                       European code, 0.4 SDS for the US one.
--scale F              multiplies the whole target (for example 1.5 for the
                       risk-targeted maximum considered earthquake)
--unit gal|g|m/s2      unit of the values (default gal = cm/s2;
                       1 g = 980.665 cm/s2); use the record's unit
-o FILE                write to FILE instead of standard output; an existing
                       FILE is replaced only with --force (and only a
                       regular file, or the file a link leads to)

Output: CSV, the header "period(s), Sa horizontal (U), Sa vertical (U), in
code range" where U names the unit (gal, g, or ms-2 for m/s2), then one row
for each period.  The last column is 1 where the code defines the spectrum
and 0 beyond.

Exit status: 0 written; 1 (not used); 2 bad usage, or the output file
could not be written (one line on standard error).
"""

import math
import sys

from . import cli, outfile, units
from .cli import positive
from .periods import NGA, period_list
from .rspec_table import PERIODS
from .target_table import render

PROG = "design-spectrum"
G_IN = {"gal": 980.665, "g": 1.0, "m/s2": 9.80665}

# EN 1998-1 Tables 3.2 and 3.3: S, TB, TC, TD for each ground type.
EC8_HORIZONTAL = {
    1: {"A": (1.0, 0.15, 0.4, 2.0), "B": (1.2, 0.15, 0.5, 2.0), "C": (1.15, 0.20, 0.6, 2.0),
        "D": (1.35, 0.20, 0.8, 2.0), "E": (1.4, 0.15, 0.5, 2.0)},
    2: {"A": (1.0, 0.05, 0.25, 1.2), "B": (1.35, 0.05, 0.25, 1.2), "C": (1.5, 0.10, 0.25, 1.2),
        "D": (1.8, 0.10, 0.30, 1.2), "E": (1.6, 0.05, 0.25, 1.2)},
}
# Table 3.4: avg/ag, TB, TC, TD of the vertical spectrum.
EC8_VERTICAL = {1: (0.90, 0.05, 0.15, 1.0), 2: (0.45, 0.05, 0.15, 1.0)}
EC8_LAST_PERIOD = 4.0
# Larger inputs than these are slips (a percentage or cm/s2 for g).
MAX_AG = 2.0
MAX_SDS = 5.0


def items(text, option, names):
    parts = text.split(",")
    if len(parts) != len(names):
        raise cli.Usage("%s needs %s separated by commas, not %r"
                    % (option, ",".join(names), text))
    return [p.strip() for p in parts]


def eta(damping):
    """Damping correction of EN 1998-1 (3.6) for DAMPING a fraction of
    critical (the code's formula takes it in percent)."""
    return max(0.55, math.sqrt(10.0 / (5.0 + 100.0 * damping)))


def ec8_shape(t, a, tb, tc, td, plateau):
    """The four branches of EN 1998-1 (3.2)-(3.5) and (3.8)-(3.11): A is the
    acceleration the shape starts from, PLATEAU the factor (2.5 or 3.0) times
    eta."""
    if t <= tb:
        return a * (1.0 + t / tb * (plateau - 1.0))
    if t <= tc:
        return a * plateau
    if t <= td:
        return a * plateau * tc / t
    return a * plateau * tc * td / (t * t)


def below(value, limit, what, example):
    if value > limit:
        raise cli.Usage("%s is %g g, above %g g: a slip? (in g, e.g. %s)"
                        % (what, value, limit, example))
    return value


def ec8(text, damping, periods):
    kind, ground, ag = items(text, "--ec8", ("TYPE", "GROUND", "AG"))
    if kind not in ("1", "2"):
        raise cli.Usage("--ec8: spectrum type must be 1 or 2, not %r" % kind)
    table = EC8_HORIZONTAL[int(kind)]
    if ground.upper() not in table:
        raise cli.Usage("--ec8: ground type must be A, B, C, D or E, not %r" % ground)
    ag = below(positive(ag, "--ec8: AG"), MAX_AG, "--ec8: AG", "0.25")
    s, tb, tc, td = table[ground.upper()]
    ratio, vtb, vtc, vtd = EC8_VERTICAL[int(kind)]
    e = eta(damping)
    rows = []
    for t in periods:
        rows.append((t, ec8_shape(t, ag * s, tb, tc, td, 2.5 * e),
                     ec8_shape(t, ratio * ag, vtb, vtc, vtd, 3.0 * e),
                     t <= EC8_LAST_PERIOD + 1e-9))
    return rows


def asce7(text, periods):
    sds, sd1, tl = items(text, "--asce7", ("SDS", "SD1", "TL"))
    sds = below(positive(sds, "--asce7: SDS"), MAX_SDS, "--asce7: SDS", "1.0")
    sd1 = below(positive(sd1, "--asce7: SD1"), MAX_SDS, "--asce7: SD1", "0.6")
    tl = positive(tl, "--asce7: TL")
    t0, ts = 0.2 * sd1 / sds, sd1 / sds
    if tl <= ts:
        raise cli.Usage("--asce7: TL (%g s) must be longer than TS = SD1/SDS (%g s)" % (tl, ts))
    rows = []
    for t in periods:
        if t < t0:
            sa = sds * (0.4 + 0.6 * t / t0)
        elif t <= ts:
            sa = sds
        elif t <= tl:
            sa = sd1 / t
        else:
            sa = sd1 * tl / (t * t)
        rows.append((t, sa, None, True))
    return rows


def parse_args(argv):
    p = cli.Parser(PROG, __doc__.split("\n\n", 1)[1])
    p.add_argument("--ec8", metavar="TYPE,GROUND,AG")
    p.add_argument("--asce7", metavar="SDS,SD1,TL")
    p.add_argument("--damping", metavar="H")
    p.add_argument("--periods", default="table", metavar="nga|table|LIST")
    p.add_argument("--scale", default="1", metavar="F")
    p.add_argument("--unit", default="gal", metavar="gal|g|m/s2")
    p.add_argument("-o", metavar="FILE", dest="o")
    p.add_argument("--force", action="store_true")
    a = p.parse(argv)
    if a.o is not None:
        outfile.check(a.o, a.force)
    if (a.ec8 is None) == (a.asce7 is None):
        raise cli.Usage("give one of --ec8 TYPE,GROUND,AG and --asce7 SDS,SD1,TL")
    if a.unit not in G_IN:
        raise cli.Usage("--unit must be gal, g or m/s2, not %r" % a.unit)
    if a.asce7 is not None and a.damping is not None:
        raise cli.Usage("--damping applies to --ec8 only")
    a.damping = cli.damping("0.05" if a.damping is None else a.damping)
    if a.periods == "table":
        a.periods = PERIODS
    elif a.periods == "nga":
        a.periods = NGA
    else:
        a.periods = period_list(a.periods)
    a.scale = positive(a.scale, "--scale")
    return a


def body(argv):
    a = parse_args(argv)
    rows = ec8(a.ec8, a.damping, a.periods) if a.ec8 else asce7(a.asce7, a.periods)
    factor = a.scale * G_IN[a.unit]
    for t, h, v, _ in rows:
        cli.finite(h * factor if v is None else max(h, v) * factor, "--scale %g" % a.scale)
    text = render(rows, factor, units.OPTION_WORD[a.unit])
    if a.o is None:
        sys.stdout.write(text)
    else:
        outfile.place(a.o, text, a.force)


def main(argv=None):
    return cli.main(PROG, body, argv)
