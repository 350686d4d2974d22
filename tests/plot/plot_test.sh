#!/usr/bin/env bash
# plot-spectrum: images of the right format and size from good tables, gaps
# for fields without a value, a suite with a target, and a clear refusal of
# anything else.
# usage: plot_test.sh PATH/TO/plot-spectrum
set -u
tool=${1:?usage: plot_test.sh PATH/TO/plot-spectrum}
for need in gnuplot:gnuplot-nox python3:python3; do
  if ! command -v "${need%%:*}" >/dev/null; then
    echo "skipped: ${need%%:*} is not installed (Debian package ${need#*:})"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A table shaped like the program's: header, then 300 rows of a plausible
# spectrum (a resonant bump in Sa, Sv and Sd = Sa (T/2pi)^k).
python3 - "$work/sample.csv" "$(dirname "$tool")" <<'PY'
import math, sys
sys.path.insert(0, sys.argv[2])
from rspec_tools.rspec_table import HEADER, PERIODS
rows = [HEADER]
for t in PERIODS:
    sa = [p * (1 + 2.5 * math.exp(-(math.log(t / tc)) ** 2)) / (1 + t * t)
          for p, tc in ((250, 0.5), (200, 0.7), (120, 0.2))]
    w = 2 * math.pi / t
    vals = sa + [a / w for a in sa] + [a / w / w for a in sa]
    rows.append(",".join(["%8.4f" % t] + ["%8.2f" % v for v in vals]))
open(sys.argv[1], "w").write("\n".join(rows) + "\n")
PY

# png_size FILE -> "WIDTHxHEIGHT" if FILE starts with the PNG signature and
# an IHDR chunk, else nothing.
png_size() {
  local hex
  hex=$(od -An -tx1 -N24 "$1" | tr -d ' \n')
  [ "${hex:0:16}" = 89504e470d0a1a0a ] && [ "${hex:24:8}" = 49484452 ] || return 0
  echo "$((16#${hex:32:8}))x$((16#${hex:40:8}))"
}
# svg_size FILE -> "WIDTHxHEIGHT" from the attributes of the root element.
svg_size() {
  python3 - "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
try:
    root = ET.parse(sys.argv[1]).getroot()
except ET.ParseError:
    sys.exit(0)
if root.tag == "{http://www.w3.org/2000/svg}svg":
    print("%sx%s" % (root.get("width"), root.get("height")))
PY
}

# run NAME ARGS...: runs the tool, keeping its status and standard error.
run() {
  local name=$1; shift
  "$tool" "$@" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.rc"
}
status() { cat "$work/$1.rc"; }
expect_image() {  # NAME FILE KIND SIZE
  local got
  [ "$(status "$1")" = 0 ] || { fail "$1: status $(status "$1"): $(cat "$work/$1.err")"; return; }
  [ -s "$work/$1.out" ] && fail "$1: wrote to standard output"
  if [ "$3" = png ]; then got=$(png_size "$2"); else got=$(svg_size "$2"); fi
  [ "$got" = "$4" ] || fail "$1: expected a $3 image of $4, found '${got}'"
}

# Good tables.
run png "$work/sample.csv" "$work/sample.png"
expect_image png "$work/sample.png" png 900x1200
[ -s "$work/png.err" ] && fail "png: unexpected message: $(cat "$work/png.err")"

run svg "$work/sample.csv" "$work/sample.svg" --log --title "it's a test"
expect_image svg "$work/sample.svg" svg 900x1200

run sized "$work/sample.csv" "$work/sized.img" --format png --size 640x960 --labels EW,NS,UD
expect_image sized "$work/sized.img" png 640x960

# A table written on Windows, with CR LF line ends, is the same table.
sed 's/$/\r/' "$work/sample.csv" >"$work/crlf.csv"
run crlf "$work/crlf.csv" "$work/crlf.png"
expect_image crlf "$work/crlf.png" png 900x1200

# Fields without a finite value become gaps, with a warning naming them.
awk -F, -v OFS=, '
  NR == 5 { $2 = "********" }
  NR >= 10 && NR <= 12 { $6 = "********" }
  NR == 20 { $10 = "    -nan" }
  NR == 21 { $10 = "     inf" }
  { print }' "$work/sample.csv" >"$work/gaps.csv"
run gaps "$work/gaps.csv" "$work/gaps.png" --script "$work/gaps.gp"
expect_image gaps "$work/gaps.png" png 900x1200
grep -q "warning: .*gaps.csv: 6 fields without a finite value" "$work/gaps.err" \
  || fail "gaps: no warning with the count: $(cat "$work/gaps.err")"
grep -q "acc 1: 1 (\*\*\*\*\*\*\*\*) on line 5$" "$work/gaps.err" || fail "gaps: acc 1 line 5 not named"
grep -q "vel 2: 3 (\*\*\*\*\*\*\*\*) on lines 10-12$" "$work/gaps.err" || fail "gaps: vel 2 lines 10-12 not named"
grep -q "dis 3: 2 (-nan inf) on lines 20-21$" "$work/gaps.err" || fail "gaps: dis 3 lines 20-21 not named"
# In the data handed to gnuplot, acc 1 (block L1) breaks after period 0.15 and
# resumes at 0.25: no stand-in value at 0.20.
python3 - "$work/gaps.gp" <<'PY' || fail "gaps: acc 1 not broken at period 0.20 in the gnuplot data"
import re, sys
block = re.search(r"^\$L1 << EOD\n(.*?)^EOD", open(sys.argv[1]).read(), re.S | re.M).group(1)
runs = [r.split("\n") for r in block.strip("\n").split("\n\n")]
assert [r[-1].split()[0] for r in runs[:-1]] == ["0.15"], runs[0][-1]
assert runs[1][0].split()[0] == "0.25"
assert all(not l.startswith("0.2 ") for r in runs for l in r)
PY

# A panel with no value at all is drawn empty rather than failing the plot.
awk -F, -v OFS=, 'NR > 1 { $5 = $6 = $7 = "********" } { print }' "$work/sample.csv" >"$work/novel.csv"
run novel "$work/novel.csv" "$work/novel.png" --log
expect_image novel "$work/novel.png" png 900x1200
grep -q "vel 1: 300 (\*\*\*\*\*\*\*\*) on lines 2-301$" "$work/novel.err" || fail "novel: $(cat "$work/novel.err")"

# Not a table: refused, nothing written.
refuse() {  # NAME MESSAGE-PATTERN FILE
  run "$1" "$3" "$work/$1.png"
  [ "$(status "$1")" = 1 ] || fail "$1: status $(status "$1"), expected 1"
  grep -q -- "$2" "$work/$1.err" || fail "$1: message '$(cat "$work/$1.err")' lacks '$2'"
  [ -e "$work/$1.png" ] && fail "$1: an image was written"
  ls -a "$work" | grep -q '^\.plot-spectrum-' && fail "$1: left a temporary file"
}
sed '1s/acc 1/acc 0/' "$work/sample.csv" >"$work/header.csv"
refuse header "header.csv: not a spectrum table: line 1 is not the header" "$work/header.csv"
sed '1s/^ //' "$work/sample.csv" >"$work/noblank.csv"
refuse noblank "line 1 is not the header" "$work/noblank.csv"
sed '7s/,[^,]*$//' "$work/sample.csv" >"$work/fields.csv"
refuse fields "fields.csv: line 7: 9 fields, a table row has 10" "$work/fields.csv"
sed '40s/^\(\([^,]*,\)\{4\}\)[^,]*/\1   12.3x/' "$work/sample.csv" >"$work/garbage.csv"
refuse garbage "garbage.csv: line 40, vel 1: '   12.3x' is not a number" "$work/garbage.csv"
sed '50s/,[^,]*,/,  ****.*,/' "$work/sample.csv" >"$work/halfstar.csv"
refuse halfstar "line 50, acc 1: '  \*\*\*\*\.\*' is not a number" "$work/halfstar.csv"
head -1 "$work/sample.csv" >"$work/empty.csv"
refuse empty "the table has a header but no rows" "$work/empty.csv"
refuse missing "cannot read" "$work/no-such.csv"

# Bad usage: status 2 and one line that gives the usage.
run usage "$work/sample.csv"
[ "$(status usage)" = 2 ] && [ "$(wc -l <"$work/usage.err")" = 1 ] \
  && grep -q "^plot-spectrum: expected a table and an output file (usage: plot-spectrum TABLE" "$work/usage.err" \
  || fail "usage: no usage message: $(cat "$work/usage.err")"
run ext "$work/sample.csv" "$work/out.jpg"
[ "$(status ext)" = 2 ] && grep -q "name it .png or .svg" "$work/ext.err" || fail "ext: $(cat "$work/ext.err")"

# A suite on one picture: the first table bold, two more in grey, a target
# from design-spectrum (dashed, its part beyond 4 s faded), 0.9 of it dotted,
# and the period range shaded.
tools=$(dirname "$tool")
awk -F, -v OFS=, 'NR > 1 { for (i = 2; i <= 10; i++) $i = sprintf("%8.2f", $i * 0.8) } { print }' \
  "$work/sample.csv" >"$work/low.csv"
awk -F, -v OFS=, 'NR > 1 { for (i = 2; i <= 10; i++) $i = sprintf("%8.2f", $i * 1.3) } { print }' \
  "$work/sample.csv" >"$work/high.csv"
"$tools/design-spectrum" --ec8 1,C,0.25 -o "$work/target.csv" || fail "design-spectrum failed"
for axis in linear log; do
  run "suite-$axis" "$work/sample.csv" "$work/suite-$axis.png" --add "$work/low.csv" \
    --add "$work/high.csv" --target "$work/target.csv" --fraction 0.9 --range 0.2,2 \
    --script "$work/suite-$axis.gp" $([ $axis = log ] && echo --log)
  expect_image "suite-$axis" "$work/suite-$axis.png" png 900x1200
  [ -s "$work/suite-$axis.err" ] && fail "suite-$axis: unexpected message: $(cat "$work/suite-$axis.err")"
done
python3 - "$work/suite-linear.gp" "$work/target.csv" "$work/low.csv" <<'PY' || fail "suite: the gnuplot script does not draw what was asked"
import re, sys
script = open(sys.argv[1]).read()
def block(name):
    text = re.search(r"^\$%s << EOD\n(.*?)^EOD" % re.escape(name), script, re.S | re.M).group(1)
    return [[tuple(float(x) for x in l.split()) for l in run.split("\n")]
            for run in text.strip("\n").split("\n\n")]
target = [l.split(",") for l in open(sys.argv[2]).read().split("\n")[1:-1]]
# The target's lines: inside the code's range up to 4 s, the rest from 4 s on.
inside, beyond = block("T1I"), block("T1B")
assert len(inside) == 1 and len(beyond) == 1, (len(inside), len(beyond))
assert inside[0][0][0] == 0.05 and inside[0][-1][0] == 4.0, inside[0][-1]
assert beyond[0][0][0] == 4.0 and beyond[0][-1][0] == 15.0 and len(beyond[0]) == 221
assert [p[1] for p in inside[0] + beyond[0][1:]] == [float(r[1]) for r in target]
assert [p[1] for p in block("T2I")[0]] == [float(r[2]) for r in target[:80]]
# The added tables' blocks hold their own values: $A1_1 is acc 1 of low.csv.
assert block("A1_1")[0][0] == (0.05, float(open(sys.argv[3]).read().split("\n")[1].split(",")[1]))
plots = script.split("\nplot ")
sa = plots[1]
assert "$A2_3 using 1:2 with lines lw 1" in sa and "title '2 added records'" in sa
assert re.search(r"\$L1 using 1:2 with lines lw 3 .* title 'component 1'", sa)
assert re.search(r"\$T1I using 1:\(\$2\) with lines dt \(10,4\).* title 'target, horizontal'", sa)
assert re.search(r"\$T1B using 1:\(\$2\) with lines dt \(10,4\) lw 2.5 lc rgb '#a6a6a6'", sa)
# "beyond code range" and "0.9 x target" differ in pattern and in colour.
beyond = re.search(r"keyentry with lines dt (\S+) lw \S+ lc rgb '(\S+)' title 'beyond code range'", sa)
fraction = re.search(r"\$T1I using 1:\(\$2\*0.9\) with lines dt (\S+) lw \S+ lc rgb '(\S+)' title", sa)
assert beyond.group(1) != fraction.group(1) and beyond.group(2) != fraction.group(2), (beyond, fraction)
assert re.search(r"\$T2I using 1:\(\$2\*0.9\) with lines dt \(1,2.5\)", sa)
assert "title '0.9 × target'" in sa and "title 'periods 0.2-2 s'" in sa
# The target belongs to the acceleration panel only; the range is shaded in all.
assert all("$T" not in p for p in plots[2:])
assert "set object 1 rect from first 0.2, graph 0 to first 2.0, graph 1 behind" in script
PY

# A target without the vertical column (the two-period form) and without
# the code range column draws one line; records alone need no target.
"$tools/design-spectrum" --asce7 1,0.5,4 | cut -d, -f1-3 >"$work/asce.csv"
run asce "$work/sample.csv" "$work/asce.svg" --target "$work/asce.csv" --script "$work/asce.gp"
expect_image asce "$work/asce.svg" svg 900x1200
grep -q '^\$T1I << EOD' "$work/asce.gp" && ! grep -q '^\$T2\|^\$T1B' "$work/asce.gp" \
  || fail "asce: expected the horizontal target alone, inside the code's range"
run records "$work/sample.csv" "$work/records.png" --add "$work/low.csv"
expect_image records "$work/records.png" png 900x1200

# Refused: a fraction without a target, a bad range (usage, status 2); an
# added table or a target that is not one (status 1).
run nofrac "$work/sample.csv" "$work/nofrac.png" --fraction 0.9
[ "$(status nofrac)" = 2 ] && grep -q -- "--fraction needs --target" "$work/nofrac.err" || fail "nofrac: $(cat "$work/nofrac.err")"
run badrange "$work/sample.csv" "$work/badrange.png" --range 2,1
[ "$(status badrange)" = 2 ] && grep -q -- "--range: T1 must be below T2" "$work/badrange.err" || fail "badrange: $(cat "$work/badrange.err")"
run badadd "$work/sample.csv" "$work/badadd.png" --add "$work/target.csv"
[ "$(status badadd)" = 1 ] && grep -q "target.csv: not a spectrum table" "$work/badadd.err" || fail "badadd: $(cat "$work/badadd.err")"
run badtarget "$work/sample.csv" "$work/badtarget.png" --target "$work/sample.csv"
[ "$(status badtarget)" = 1 ] && grep -q "sample.csv: not a target spectrum" "$work/badtarget.err" || fail "badtarget: $(cat "$work/badtarget.err")"
[ -e "$work/badadd.png" ] || [ -e "$work/badtarget.png" ] && fail "refused, but an image was written"

# A suite of RotD tables (rspec-rotd's layout, the nga periods with period 0)
# against a target: the first table's h1, h2, RotD50 and RotD100 bold, each
# added table's --measure in grey, period 0 marked PGA on the log axis.
python3 - "$work" "$tools" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from rspec_tools.periods import NGA
cols = "h1,h2,v,gm,rotd0,rotd50,rotd100".split(",")
def table(name, scale, unit="gal", dampings=(0.05,), swap=False):
    rows = ["damping,period(s)," + ",".join("psa_%s(%s)" % (c, unit) for c in cols)]
    for d in dampings:
        for n, t in enumerate(NGA):
            base = scale * (100 + n)
            # h1, h2, v, gm, rotd0, rotd50, rotd100: base times 1 ... 7
            rows.append("%r,%r," % (d, t) + ",".join(repr(base * k) for k in range(1, 8)))
    if swap:
        rows[10], rows[11] = rows[11], rows[10]
    open("%s/%s" % (sys.argv[1], name), "w").write("\n".join(rows) + "\n")
table("r1.rotd.csv", 1.0)
table("r2.rotd.csv", 2.0)
table("r3.rotd.csv", 3.0)
table("two.rotd.csv", 1.0, dampings=(0.02, 0.05))
table("g.rotd.csv", 1.0, unit="g")
table("swapped.rotd.csv", 1.0, swap=True)
PY
"$tools/design-spectrum" --ec8 1,C,0.25 --periods nga -o "$work/nga-target.csv" || fail "design-spectrum --periods nga failed"
for axes in log loglog; do
  run "rotd-$axes" "$work/r1.rotd.csv" "$work/rotd-$axes.png" --add "$work/r2.rotd.csv" \
    --add "$work/r3.rotd.csv" --measure rotd100 --target "$work/nga-target.csv" --fraction 0.9 \
    --range 0.2,2 --script "$work/rotd-$axes.gp" $([ $axes = loglog ] && echo --loglog)
  expect_image "rotd-$axes" "$work/rotd-$axes.png" png 900x1200
  [ -s "$work/rotd-$axes.err" ] && fail "rotd-$axes: unexpected message: $(cat "$work/rotd-$axes.err")"
done
python3 - "$work/rotd-log.gp" "$work/rotd-loglog.gp" "$work/nga-target.csv" <<'PY' || fail "rotd: the gnuplot script does not draw what was asked"
import re, sys
script, loglog = open(sys.argv[1]).read(), open(sys.argv[2]).read()
def block(name, text=script):
    found = re.search(r"^\$%s << EOD\n(.*?)^EOD" % re.escape(name), text, re.S | re.M)
    return [tuple(float(x) for x in l.split()) for l in found.group(1).split("\n") if l] if found else None
# r1: at the n-th period (n from 0) h1 = 100 + n, h2 twice it, RotD50 6 and
# RotD100 7 times; period 0 (n = 0) is left off the lines and marked at half
# the smallest period (0.01 s), with the tic PGA.
for k, factor in ((1, 1), (2, 2), (3, 6), (4, 7)):
    line = block("L%d" % k)
    assert line[0] == (0.01, 101.0 * factor) and line[-1] == (20.0, 211.0 * factor), (k, line[:2])
    assert len(line) == 111
    assert block("P%d" % k) == [(0.005, 100.0 * factor)], block("P%d" % k)
assert "set xtics add ('PGA' 0.005)" in script
sa = script.split("\nplot ")[1]
for k, title in ((1, "h1"), (2, "h2"), (3, "RotD50"), (4, "RotD100")):
    assert re.search(r"\$L%d using 1:2 with lines lw 3 .* title '%s'" % (k, title), sa), title
# Each added table gives one line, its RotD100 (r2: 2 x 7 x (100 + n)).
assert block("A1_1")[0] == (0.01, 1414.0) and block("A2_1")[0] == (0.01, 2121.0)
assert block("A1_2") is None and "title '2 added records (RotD100)'" in sa
assert block("AP1") == [(0.005, 1400.0)]
# The horizontal target alone; its period 0 (ag S = 0.25 x 1.15 g) as a mark.
target = [l.split(",") for l in open(sys.argv[3]).read().split("\n")[1:-1]]
assert block("TP1") == [(0.005, float(target[0][1]))] and block("T2I") is None
assert [p[1] for p in block("T1I")] == [float(r[1]) for r in target[1:] if r[3] == "1"]
assert "set ylabel 'PSa, pseudo-spectral acceleration, damping 0.05 (cm/s²)'" in script
assert "set logscale x" in script and "set logscale y" not in script
assert "set logscale y" in loglog and "set yrange [*:*]" in loglog
PY
run rotd-damping "$work/two.rotd.csv" "$work/two.png" --damping 0.02 --labels EW,NS,UP --script "$work/two.gp"
expect_image rotd-damping "$work/two.png" png 900x1200
grep -q "^set ylabel 'PSa, pseudo-spectral acceleration, damping 0.02 (cm/s²)'$" "$work/two.gp" \
  && grep -q "title 'EW'" "$work/two.gp" || fail "rotd-damping: not the damping 0.02 with the labels given"
# Refused: several dampings and no --damping, a damping it lacks, a measure
# that is none, RotD options on rspec's table (usage, 2); tables or a target
# in another unit, periods out of order (1).
rotd_refuse() {  # NAME STATUS MESSAGE ARGS...
  local name=$1 want=$2 message=$3; shift 3
  run "$name" "$@"
  [ "$(status "$name")" = "$want" ] && grep -q -- "$message" "$work/$name.err" \
    || fail "$name: status $(status "$name"), message '$(cat "$work/$name.err")'"
  [ -e "$work/$name.png" ] && fail "$name: refused, but an image was written"
}
rotd_refuse rotd-two 2 "holds 2 dampings (0.02, 0.05): choose one with --damping" "$work/two.rotd.csv" "$work/rotd-two.png"
rotd_refuse rotd-nodamping 1 "holds no rows of damping 0.1" "$work/r1.rotd.csv" "$work/rotd-nodamping.png" --damping 0.1
rotd_refuse rotd-percent 2 "a fraction of critical: 0.05 for 5 %" "$work/r1.rotd.csv" "$work/rotd-percent.png" --damping 5
rotd_refuse rotd-measure 2 "--measure must be one of rotd100, rotd50, gm, h1, h2" "$work/r1.rotd.csv" "$work/rotd-measure.png" --measure srss
rotd_refuse rotd-rspec 2 "--measure is for a table of rspec-rotd" "$work/sample.csv" "$work/rotd-rspec.png" --measure rotd100
rotd_refuse rotd-units 1 "not a table like .*r1.rotd.csv (psa in g, not psa in gal)" "$work/r1.rotd.csv" "$work/rotd-units.png" --add "$work/g.rotd.csv"
rotd_refuse rotd-target 1 "nga-target.csv is in gal, the table .*g.rotd.csv in g" "$work/g.rotd.csv" "$work/rotd-target.png" --target "$work/nga-target.csv"
rotd_refuse rotd-swapped 1 "line 12: the periods of a damping must increase strictly" "$work/swapped.rotd.csv" "$work/rotd-swapped.png"

# Periods out of order are not a table (rows swapped, a period twice).
awk 'NR == 8 { held = $0; next } { print } NR == 8 + 1 { print held }' "$work/sample.csv" >"$work/swapped.csv"
refuse swapped "swapped.csv: line 9: the periods must increase strictly (0.3500 after 0.4)" "$work/swapped.csv"
awk '{ print } NR == 8 { print }' "$work/sample.csv" >"$work/twice.csv"
refuse twice "twice.csv: line 9: the periods must increase strictly" "$work/twice.csv"

# Outputs: a picture reaches its name whole or not at all, never over an
# input, over an existing file only with --force, over nothing but a file.
# expect_refused NAME STATUS MESSAGE: the status, and one line naming the tool.
expect_refused() {
  [ "$(status "$1")" = "$2" ] || fail "$1: status $(status "$1"), expected $2: $(cat "$work/$1.err")"
  [ "$(wc -l <"$work/$1.err")" = 1 ] && grep -q "^plot-spectrum: .*$3" "$work/$1.err" \
    || fail "$1: message '$(cat "$work/$1.err")' lacks '$3'"
}
out=$work/out
mkdir "$out"
cp "$work/sample.csv" "$out/tab.csv"
cp "$work/low.csv" "$out/low.csv"
before=$(cksum "$out/tab.csv" "$out/low.csv" | cut -d' ' -f1,2)
run overinput "$out/tab.csv" "$out/tab.csv" --format png
expect_refused overinput 2 "tab.csv: is the input .*tab.csv"
run overinput-force "$out/tab.csv" "$out/tab.csv" --format png --force
expect_refused overinput-force 2 "is the input"
run scriptinput "$out/tab.csv" "$out/s.png" --script "$out/tab.csv" --force
expect_refused scriptinput 2 "tab.csv: is the input"
run addinput "$out/tab.csv" "$out/low.csv" --add "$out/low.csv" --format png --force
expect_refused addinput 2 "low.csv: is the input"
[ "$(cksum "$out/tab.csv" "$out/low.csv" | cut -d' ' -f1,2)" = "$before" ] || fail "an input table was written over"
# --force: an existing picture or script is replaced only with it.
run first "$out/tab.csv" "$out/p.png" --script "$out/p.gp"
expect_image first "$out/p.png" png 900x1200
run again "$out/tab.csv" "$out/p.png" --script "$out/new.gp"
expect_refused again 2 "p.png: exists (--force replaces it)"
[ -e "$out/new.gp" ] && fail "again: the script was written though the picture was refused"
run againscript "$out/tab.csv" "$out/q.png" --script "$out/p.gp"
expect_refused againscript 2 "p.gp: exists (--force replaces it)"
run forced "$out/tab.csv" "$out/p.png" --script "$out/p.gp" --force --size 640x960
expect_image forced "$out/p.png" png 640x960
mkfifo "$out/fifo.png"
run fifo "$out/tab.csv" "$out/fifo.png" --force
expect_refused fifo 2 "fifo.png: a FIFO (--force replaces only a regular file"
run same "$out/tab.csv" "$out/r.png" --script "$out/r.png"
expect_refused same 2 "the script and the picture are the same file"
# A picture cut short: gnuplot killed at the file size limit (SIGXFSZ), and a
# gnuplot that ends with status 0 after a cut write (as on a full disk).
cp "$out/p.png" "$out/kept.png"
run_limited() { (ulimit -f 8; run "$@"); }
run_limited fsize "$out/tab.csv" "$out/big.png"
expect_refused fsize 2 "cannot write .*big.png: gnuplot ended by signal SIGXFSZ"
run_limited fsize-force "$out/tab.csv" "$out/kept.png" --force
expect_refused fsize-force 2 "kept.png: gnuplot ended by signal SIGXFSZ"
cmp -s "$out/p.png" "$out/kept.png" || fail "fsize-force: the picture replaced was not kept whole"
mkdir "$work/fake"
{
  echo '#!/bin/sh'
  echo '# gnuplot on a full disk: the picture cut at 8192 bytes, status 0.'
  echo "to=\$(sed -n \"s/^set output '\\(.*\\)'\$/\\1/p\")"
  echo "head -c 8192 '$out/p.png' >\"\$to\""
} >"$work/fake/gnuplot"
chmod +x "$work/fake/gnuplot"
PATH=$work/fake:$PATH run cut "$out/tab.csv" "$out/cut.png"
expect_refused cut 2 "cannot write .*cut.png: the picture gnuplot wrote is cut short"
PATH=$work/fake:$PATH run cut-svg "$out/tab.csv" "$out/cut.svg"
expect_refused cut-svg 2 "cut.svg: the picture gnuplot wrote is cut short"
# A read-only folder, unprivileged: as root, run as nobody where nobody can.
mkdir "$work/ro"
if [ "$(id -u)" != 0 ]; then
  chmod 555 "$work/ro"
  run readonly "$out/tab.csv" "$work/ro/x.png"
  expect_refused readonly 2 "cannot write .*ro/x.png: Permission denied"
elif command -v setpriv >/dev/null && chmod 755 "$work" "$out" && chmod 644 "$out/tab.csv" \
    && setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'test -x "$1" && test -r "$2"' - "$tool" "$out/tab.csv"; then
  setpriv --reuid=65534 --regid=65534 --clear-groups "$tool" "$out/tab.csv" "$work/ro/x.png" \
    >"$work/readonly.out" 2>"$work/readonly.err"
  echo $? >"$work/readonly.rc"
  expect_refused readonly 2 "cannot write .*ro/x.png: Permission denied"
else
  echo "skipped: the read-only folder case (as root, and nobody cannot run the tool here)"
fi
# A small tmpfs that fills up (root only).
if [ "$(id -u)" = 0 ] && mkdir "$work/full" && mount -t tmpfs -o size=8k tmpfs "$work/full" 2>/dev/null; then
  run tmpfs "$out/tab.csv" "$work/full/x.png"
  expect_refused tmpfs 2 "cannot write .*full/x.png"
  [ -z "$(ls -A "$work/full")" ] || fail "tmpfs: left $(ls -A "$work/full")"
  umount "$work/full"
else
  echo "skipped: the full tmpfs case (it needs root to mount one)"
fi
[ "$(ls -A "$out" | tr '\n' ' ')" = "fifo.png kept.png low.csv p.gp p.png tab.csv " ] \
  || fail "outputs: a refused or failed output left something: $(ls -A "$out" | tr '\n' ' ')"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all plot-spectrum checks passed"
