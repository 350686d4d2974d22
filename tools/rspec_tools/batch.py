"""rspec-batch: run rspec on many records with GNU parallel.

Each record runs in a scratch folder of its own, under short names (rspec
reads file names as 20-character answers), so any path works.  Tables reach
the output folder only complete, by a rename; a failed record leaves its
report as STEM.err and the rows it finished as STEM.partial.csv.  At the end
the folder holds summary.csv (one line per record) and mean.csv (the suite
mean in rspec's own table layout).

On this machine each job, after its records, reads their tables itself (an
awk program, batch_summary.awk): it prints each record's summary line and
writes the exact sums of the job's tables, which the batch merges into the
mean; the batch reads a table only where no job did (a job cut off, a run on
other hosts, a table kept by --resume).
"""

import csv
import errno
import io
import math
import os
import re
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

from . import batch_rotd, cli, exits
from .batch_folder import (LOCK, SCRATCH_PREFIX, clash, clear_leftovers, lock, not_files,
                           remove)
from .batch_hosts import reachable
from .rspec_table import (COLUMNS, DECIMALS, HEADER, NO_VALUE, PERIOD_COUNT, Mean, Table,
                          period_text, read_exact, scaled)

PROG = "rspec-batch"
# In the scratch folder the N-th record is NNNNNN.dat, its table NNNNNN.csv,
# its console output NNNNNN.con and its standard error NNNNNN.err; a job's
# sums are in NNNNNN.sum, named for its first whole table.
SUMMARY = "summary.csv"
MEAN = "mean.csv"
JOBLOG = "joblog"
PARTIAL = ".partial.csv"
# The most of a program's standard output and standard error kept, in
# 512-byte blocks as the shell's ulimit counts them (64 KB).
CAPTURE_BLOCKS = 128
CAPTURE_LIMIT = CAPTURE_BLOCKS * 512
CAPTURE_TEXT = "64 KB"
MAX_JOBS = 1024
SUMMARY_AWK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "batch_summary.awk")
# Periods whose Sa the summary reports besides the peak, as the table prints them.
SUMMARY_PERIODS = (0.2, 1.0)
PEAK_COLUMNS = ["sa%d_%s" % (c, what) for c in (1, 2, 3)
                for what in ("peak", "peak_period") + tuple("at_%.1fs" % p
                                                            for p in SUMMARY_PERIODS)]
SUMMARY_COLUMNS = ["record", "status", "nn", "dt", "report"] + PEAK_COLUMNS + ["damping"]
# The summary's fields that come from a record's table.
TABLE_FIELDS = len(PEAK_COLUMNS)
DAMPING = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$")
ECHO = re.compile(r"nn and DT=\s*(\S+)\s+(\S+)")
# Record stems whose table would take a name the batch uses for itself.
OWN_STEMS = ("summary", "mean", "mean.rotd", "logmean.rotd")
OWN_ENDINGS = (".partial", ".rotd", ".measures")
# With --rotd, a record's other outputs beside its table.
ROTD_EXTS = (batch_rotd.TABLE_EXT, batch_rotd.MEASURES_EXT)
# A job's line for a record whose rspec ended with status 0 and no report:
# its summary follows from the job's own reading of the table.
PENDING = "0+"


# ---------------------------------------------------------------- tables

def peaks(table):
    """Per component: peak Sa with its period, Sa at the summary's periods,
    as printed.  An asterisk field is larger than any printed value, so it
    is the peak (the first one); nan and inf fields take no part."""
    width = len(COLUMNS)
    periods = [t.strip() for t in table.texts[0::width]]
    wanted = [period_text(p).strip() for p in SUMMARY_PERIODS]
    at = [periods.index(p) for p in wanted if p in periods]
    out = []
    plain = None not in table.vals
    for comp in (1, 2, 3):
        texts = table.texts[comp::width]
        keys = table.vals[comp::width]
        if not plain:
            keys = [float("inf") if t == NO_VALUE else -1 if v is None else v
                    for t, v in zip(texts, keys)]
        top = max(keys)
        if top < 0:
            out += ["", ""]
        else:
            i = keys.index(top)
            out += [texts[i].strip(), periods[i]]
        out += [texts[i].strip() for i in at]
    return out


NON_FINITE = ("nan", "inf", "infinity")


def table_fault(table):
    """Why a whole table holds no spectrum, or None: a cell that is neither
    a number nor asterisks (a garbled cell such as "  1-2.34"), or a
    non-finite value (nan, inf: the run's arithmetic broke down)."""
    width = len(COLUMNS)
    if None not in table.vals:
        return None
    for i, (text, v) in enumerate(zip(table.texts, table.vals)):
        if v is not None:
            continue
        t = text.strip()
        if t and set(t) == {"*"}:
            continue                      # too large to print: still a value
        where = "at period %s, %s" % (table.texts[i - i % width].strip(), COLUMNS[i % width])
        if t.lower().lstrip("+-") in NON_FINITE:
            return "the table holds a non-finite value (%s) %s" % (t, where)
        return "the table holds %r, not a number, %s" % (text, where)
    return None


def read_whole(path):
    """(table, None) for a whole table that holds a spectrum; (None, reason)
    for a whole table that does not; (None, None) for a file that is not a
    whole table."""
    try:
        table = read_exact(path)
    except ValueError:                    # a cell shaped like a number that is none
        table = read_cells(path)
    if table is None:
        return None, None
    fault = table_fault(table)
    return (None, fault) if fault else (table, None)


def read_cells(path):
    """A table of whole rows read cell by cell (None where a cell holds no
    number), or None."""
    try:
        with open(path, encoding="ascii", errors="replace", newline="") as f:
            lines = f.read().replace("\r\n", "\n").split("\n")
    except OSError:
        return None
    if lines[-1] == "":
        lines.pop()
    rows = [line.split(",") for line in lines[1:]]
    if (lines[0] != HEADER or len(rows) != PERIOD_COUNT
            or any(len(r) != len(COLUMNS) for r in rows)):
        return None
    flat = [t for r in rows for t in r]
    return Table(flat, [scaled(t, DECIMALS[i % len(COLUMNS)]) for i, t in enumerate(flat)])


def echo_fault(nn, dt):
    """Why the echo of the record (nn and DT) says there is no spectrum, or
    None: fewer than 2 samples, or an interval that is not above zero."""
    try:
        n = int(nn)
    except ValueError:
        return "the echo of the record is not readable (nn = %r)" % nn
    if n < 2:
        return "the record has %d sample%s: no spectrum" % (n, "" if n == 1 else "s")
    try:
        d = float(dt)
    except ValueError:
        d = math.nan
    if not d > 0 or not math.isfinite(d):
        return "the sampling interval is %s: no spectrum" % ("zero" if d == 0 else repr(dt))
    return None


# ---------------------------------------------------------------- files

def named(e, path):
    """The system's error E, naming PATH where it names no file."""
    if e.filename is None:
        e.filename = path
    return e


def write_whole(path, text, encoding="ascii"):
    """Write a file under a temporary name beside it, then rename it into
    place, so that it appears only complete.  A table is ASCII (anything
    else is replaced); the summary names records in the system's encoding."""
    tmp = "%s.tmp%d" % (path, os.getpid())
    errors = "replace" if encoding == "ascii" else None
    try:
        with open(tmp, "w", encoding=encoding, errors=errors, newline="") as f:
            f.write(text)
        os.replace(tmp, path)
    except OSError as e:
        try:
            os.remove(tmp)
        except OSError:
            pass
        raise named(e, path)


def link_or_copy(src, dst):
    """Put the record (its file, a symbolic link resolved first) into the
    scratch folder: a hard link where the file system allows one (rspec only
    reads it), else a copy.  True for a copy."""
    src = os.path.realpath(src)
    try:
        os.link(src, dst)
        return False
    except OSError:
        shutil.copyfile(src, dst)
        return True


# ---------------------------------------------------------------- the batch

class Record:
    def __init__(self, index, path):
        self.index = index
        self.path = path                  # as the user gave it
        self.stem = os.path.splitext(os.path.basename(path))[0]
        self.job = "%06d" % index        # its name in the scratch folder
        # (with --rotd, a suffix "r" runs only rspec-rotd, "s" only rspec)
        self.copied = False
        self.status = None                # "ok", "failed", None (not run)
        self.nn = self.dt = self.report = ""
        self.peaks = [""] * TABLE_FIELDS  # summary fields from its table
        self.in_mean = False              # its table is in the mean's sums
        self.pending = False              # ran well; its job's summary to come
        self.damping = ""                 # of its table, as given to rspec
        self.rotd = None                  # with --rotd: its summary fields
        self.rotd_status = None           # rspec-rotd's exit status
        self.kept = None                  # its table kept by --resume


def parse_args(argv):
    p = cli.Parser(PROG, "Run rspec on many records with GNU parallel.")
    p.add_argument("-j", "--jobs", type=int, metavar="N",
                   help="jobs at a time (default: one per core)")
    p.add_argument("--damping", default="0.05", metavar="H",
                   help="damping factor answered to rspec (default 0.05)")
    p.add_argument("--out", default=".", metavar="DIR",
                   help="folder for the tables, reports, summary and mean")
    p.add_argument("--resume", action="store_true",
                   help="keep tables already in DIR, run the other records")
    p.add_argument("--force", action="store_true",
                   help="replace tables already in DIR")
    p.add_argument("--rspec", metavar="PROGRAM",
                   help="the program to run (default: rspec on PATH)")
    p.add_argument("--sshloginfile", metavar="FILE",
                   help="run on the hosts listed in FILE (GNU parallel's option)")
    p.add_argument("--timeout", type=float, metavar="SECONDS",
                   help="a record still running after SECONDS fails as timed out")
    p.add_argument("--rotd", action="store_true",
                   help="also run rspec-rotd on each record (NAME.rotd.csv, NAME.measures.csv)")
    p.add_argument("--rotd-damping", metavar="LIST",
                   help="rspec-rotd's dampings (default: --damping)")
    p.add_argument("--periods", metavar="PERIODS", help="rspec-rotd's periods (passed on)")
    p.add_argument("--rotd-program", metavar="PROGRAM",
                   help="the rspec-rotd to run (default: the one beside the rspec program, "
                        "else on PATH)")
    p.add_argument("records", nargs="*", metavar="RECORD")
    a = p.parse(argv, intermixed=True)
    if not a.records:
        p.error("no RECORD given")
    if a.resume and a.force:
        p.error("--resume and --force exclude each other")
    if a.jobs is not None and not 1 <= a.jobs <= MAX_JOBS:
        p.error("-j needs a number from 1 to %d, not %d" % (MAX_JOBS, a.jobs))
    if not DAMPING.match(a.damping):
        p.error("--damping needs a number, not %r" % a.damping)
    if not 0 <= damping_value(a.damping) < 1:
        p.error("--damping %s is outside [0, 1): a fraction of critical: 0.05 for 5 %%"
                % a.damping)
    if a.timeout is not None and not (math.isfinite(a.timeout) and a.timeout > 0):
        p.error("--timeout needs a positive number of seconds")
    if not a.rotd and (a.rotd_damping or a.periods or a.rotd_program):
        p.error("--rotd-damping, --periods and --rotd-program go with --rotd")
    if a.rotd_damping is None:
        a.rotd_damping = a.damping
    for h in a.rotd_damping.split(","):
        v = damping_value(h) if DAMPING.match(h.strip()) else None
        if v is None or not 0 <= v < 1:
            p.error("--rotd-damping %s: %r is not a fraction of critical from 0 up to 1: "
                    "a fraction of critical: 0.05 for 5 %%" % (a.rotd_damping, h))
    return a


def plan(a):
    """Check everything that can be checked before anything runs."""
    if shutil.which("parallel") is None:
        raise cli.Usage("GNU parallel is not installed (Debian package parallel)")
    if a.sshloginfile:
        program = a.rspec or "rspec"      # taken from PATH on each host
        if not os.path.isfile(a.sshloginfile):
            raise cli.Usage("no such sshloginfile: %s" % a.sshloginfile)
    else:
        found = shutil.which(a.rspec or "rspec")
        if found is None:
            raise cli.Usage("program not found: %s" % (a.rspec or "rspec"))
        program = os.path.abspath(found)
    a.rotd_path = rotd_program(a, program) if a.rotd else None
    records = [Record(i + 1, p) for i, p in enumerate(a.records)]
    seen = {}
    for r in records:
        if r.stem in OWN_STEMS or r.stem.endswith(OWN_ENDINGS):
            raise cli.Usage("record %s: its table would be %s.csv, a name the "
                            "batch uses for itself" % (r.path, r.stem))
        if r.stem in seen:
            raise cli.Usage("records %s and %s have the same name %s: their "
                            "tables would collide" % (seen[r.stem], r.path, r.stem))
        seen[r.stem] = r.path
    if os.path.exists(a.out) and not os.path.isdir(a.out):
        raise cli.Usage("--out %s is not a folder" % a.out)
    clash(a, records, outputs(a, records))
    one_unit(records)
    ours = [n for n in sorted(outputs(a, records)) if n not in (JOBLOG, LOCK)]
    not_files(a, ours)
    tables = [r.stem + ext for r in records
              for ext in (".csv",) + (ROTD_EXTS if a.rotd else ())]
    tables += [SUMMARY, MEAN] + ([batch_rotd.MEAN, batch_rotd.LOGMEAN] if a.rotd else [])
    existing = [os.path.join(a.out, n) for n in tables if os.path.exists(os.path.join(a.out, n))]
    if existing and not (a.force or a.resume):
        more = " (and %d more)" % (len(existing) - 1) if len(existing) > 1 else ""
        raise cli.Usage("%s already exists%s; use --force to replace or --resume "
                        "to keep it" % (existing[0], more))
    return program, records


def rotd_program(a, program):
    """--rotd-program, else the rspec-rotd beside the rspec program, else
    the one on PATH (on each host's PATH with --sshloginfile)."""
    if a.sshloginfile:
        return a.rotd_program or "rspec-rotd"
    if a.rotd_program:
        found = shutil.which(a.rotd_program)
    else:
        beside = os.path.join(os.path.dirname(program), "rspec-rotd")
        found = beside if os.access(beside, os.X_OK) and os.path.isfile(beside) \
            else shutil.which("rspec-rotd")
    if found is None:
        raise cli.Usage("program not found: %s" % (a.rotd_program or "rspec-rotd"))
    return os.path.abspath(found)


def one_unit(records):
    """One unit per suite: records whose headers name different units are
    refused; records that name none are not checked (said, when others
    name one)."""
    first, unnamed = {}, []
    for r in records:
        u = batch_rotd.record_unit(r.path)
        if u is None:
            if os.path.isfile(r.path):
                unnamed.append(r)
        else:
            first.setdefault(u, r)
    if len(first) > 1:
        raise cli.Usage("the records are in different units: %s; re-import them in one unit "
                        "with rspec-import --unit UNIT (gal, g or m/s2)"
                        % ", ".join("%s in %s" % (r.path, u) for u, r in first.items()))
    if first and unnamed:
        u = next(iter(first))
        cli.say(PROG, "note: %d record%s name%s no unit (%s%s), not checked against the "
                "others' %s" % (len(unnamed), "s" if len(unnamed) > 1 else "",
                                "" if len(unnamed) > 1 else "s", unnamed[0].path,
                                ", ..." if len(unnamed) > 1 else "", u))


def outputs(a, records):
    """The names the batch writes, renames over or removes in DIR."""
    names = {SUMMARY, MEAN, JOBLOG, LOCK, batch_rotd.MEAN, batch_rotd.LOGMEAN}
    for r in records:
        names.update(r.stem + ext for ext in (".csv", ".err", PARTIAL) + ROTD_EXTS)
    return names


def previous_summary(out):
    """nn and dt of records in an earlier summary, for tables kept by
    --resume (the table does not hold them)."""
    try:
        with open(os.path.join(out, SUMMARY), newline="") as f:
            return {row["record"]: row for row in csv.DictReader(f)}
    except (OSError, csv.Error, KeyError):
        return {}


def job_command(program, damping, remote, rotd=None):
    """A job runs rspec on one or a few records, one after the other, and
    prints a line with the record's number and rspec's exit status as each
    ends (PENDING for a status 0 without a report; with ROTD, rspec-rotd's
    command words, then also its status); it fails when any of them failed.
    A local job then reads its whole tables (see batch_summary.awk).  The
    shell's own stderr is dropped: it would add "Aborted" to the terminal
    for each failed record, whose report is in its .err file.  No file a job
    writes grows past CAPTURE_BLOCKS (a program that writes without end is
    stopped there; its table is far smaller); rspec-rotd's tables may be
    larger, so only its standard error is cut there.  On another host an
    empty file stands for none, since every file named for return must
    exist."""
    run = ("printf '%%s\\n' \"$j.dat\" %s \"$j.csv\" | %s >\"$j.con\" 2>\"$j.err\"; s=$?;"
           % (shlex.quote(damping), shlex.quote(program)))
    head = "exec 2>/dev/null; ulimit -S -f %d; f=0;" % CAPTURE_BLOCKS
    tail = ""
    if rotd:
        # A record named NNNNNNr has its table kept: only rspec-rotd runs;
        # NNNNNNs has its RotD tables kept: only rspec runs.
        run = "case $j in *r) s=-;; *) %s esac;" % run
        tail = (" case $j in *s) r=-;; *) r=$( { ( ulimit -S -f \"$(ulimit -H -f)\";"
                " %s -o \"$j.rotd.csv\" --measures \"$j.measures.csv\" \"$j.dat\" 2>&1"
                " >/dev/null; echo $? >&3 ) | head -c %d >\"$j.rerr\"; } 3>&1 );; esac;"
                % (shlex.join(rotd), CAPTURE_LIMIT))
    if remote:
        keep = "".join(" [ -e \"$j%s\" ] || : >\"$j%s\";" % (x, x) for x in
                       (".csv",) + ((".rotd.csv", ".measures.csv", ".rerr") if rotd else ()))
        return ("%s for j in {}; do %s%s%s echo \"$j $s%s\"; [ $s = 0 ] || [ $s = - ] || f=1;"
                " done; exit $f" % (head, run, tail, keep, " $r" if rotd else ""))
    summarise = ("%s -v OUT=\"$1.sum\" -f summary.awk \"$@\" && mv \"$1.sum.tmp\" \"$1.sum\""
                 % shlex.join(summary_awk()))
    r = " $r" if rotd else ""
    return ("%s set --; for j in {}; do %s%s"
            " if [ $s = 0 ] && ! [ -s \"$j.err\" ]; then echo \"$j %s%s\"; set -- \"$@\" \"$j.csv\";"
            " else echo \"$j $s%s\"; [ $s = - ] || f=1; fi; done;"
            " [ $# = 0 ] || %s; exit $f" % (head, run, tail, PENDING, r, r, summarise))


def rotd_words(a):
    """rspec-rotd and its options for every record, as the job runs it."""
    words = [a.rotd_path, "--damping", a.rotd_damping]
    if a.periods:
        words += ["--periods", a.periods]
    return words


def summary_awk():
    """awk with the table's layout for batch_summary.awk, as a command's
    first words (OUT, -f and the tables follow)."""
    return ["awk", "-v", "HEADER=" + HEADER, "-v", "ROWS=%d" % PERIOD_COUNT,
            "-v", "COLS=%d" % len(COLUMNS), "-v", "DECIMALS=" + " ".join(map(str, DECIMALS)),
            "-v", "NOVALUE=" + NO_VALUE,
            "-v", "AT=" + " ".join(period_text(p).strip() for p in SUMMARY_PERIODS)]


def job_order(jobs, slots):
    """Records are handed out several at a time, since GNU parallel's own
    cost for a job (tens of milliseconds on a busy machine) is more than
    rspec's for a typical record: about eight jobs per job slot, at most 64
    records each.  A job takes every n-th record rather than n neighbours,
    so that a run of long records in the list is shared out.  Returns the
    order of the records and the number per job."""
    per_job = max(1, min(64, len(jobs) // (slots * 8)))
    stride = -(-len(jobs) // per_job)
    return [r for c in range(stride) for r in jobs[c::stride]], per_job


class Progress:
    """On a terminal, one line on standard error that says how far the
    batch is and which record ended last."""

    def __init__(self, total):
        self.total, self.done = total, 0
        self.shown = sys.stderr.isatty() and total > 0
        self.width = shutil.get_terminal_size().columns

    def ended(self, r):
        self.done += 1
        if self.shown:
            head = "%s: %3d%% %d/%d " % (PROG, 100 * self.done // self.total, self.done,
                                        self.total)
            room = max(0, self.width - len(head) - 1)
            name = r.path if len(r.path) <= room else "..." + r.path[-max(0, room - 3):]
            sys.stderr.write("\r\033[K" + head + name)
            sys.stderr.flush()

    def close(self):
        if self.shown and self.done:
            sys.stderr.write("\n")


class Batch:
    """The records' files, their summary and the mean as the runs end.  With
    --rotd a record is ok only when rspec and rspec-rotd both succeeded; the
    tables of the one that did reach DIR all the same (--resume then runs
    only the other)."""

    def __init__(self, out, scratch, records, log, timeout=None, rotd=False):
        self.out, self.scratch, self.log = out, scratch, log
        self.timeout, self.rotd = timeout, rotd
        self.timed_out = set()            # jobs GNU parallel ended at --timeout
        self.mean = Mean()
        self.progress = Progress(0)
        self.by_job = {r.job: r for r in records}

    def text(self, r, ext):
        """A scratch file's text (at most CAPTURE_LIMIT bytes and one more,
        to tell that it was cut), or None."""
        try:
            with open(os.path.join(self.scratch, r.job + ext), "rb") as f:
                return f.read(CAPTURE_LIMIT + 1).decode("utf-8", errors="replace")
        except OSError:
            return None

    def report(self, r, err):
        """A program's report, beginning with the record's own path, the
        scratch names replaced by the record's path and its tables'."""
        lines = err.replace(r.job + ".dat", r.path)
        for ext in (".csv",) + ROTD_EXTS:
            lines = lines.replace(r.job + ext, os.path.join(self.out, r.stem + ext))
        return "%s: %s" % (r.path, lines)

    def rotd_check(self, r):
        """rspec-rotd's part of a record: None when its tables are whole (or
        kept), else its report."""
        if not self.rotd or r.job.endswith("s"):
            return None
        err = self.text(r, ".rerr")
        if r.rotd_status == "0" and not err:
            try:
                table = batch_rotd.read_rotd_text(os.path.join(self.scratch, r.job + ".rotd.csv"))
                measures = batch_rotd.read_measures(
                    os.path.join(self.scratch, r.job + ".measures.csv"))
                r.rotd = batch_rotd.summary_fields(table, measures)
                return None
            except cli.Failure as e:
                return self.report(r, "rspec-rotd: %s\n" % e)
        if err:
            if len(err) >= CAPTURE_LIMIT:
                err = err[:CAPTURE_LIMIT] + "\n(its standard error was cut at %s)\n" % CAPTURE_TEXT
            return self.report(r, err if err.endswith("\n") else err + "\n")
        if r.rotd_status is None:
            return self.report(r, "rspec-rotd: timed out after %g s\n" % self.timeout
                               if r.job in self.timed_out
                               else "rspec-rotd was stopped before it ended\n")
        return self.report(r, "rspec-rotd ended with status %s and no report\n" % r.rotd_status)

    def settle(self, r, report=None, whole=None, partial=True, ran=True):
        """The record has ended: REPORT is rspec's (None when its table is
        whole in the scratch folder, or kept in DIR), WHOLE its table when
        read here; RAN false when it never ran.  Its line goes to the
        summary before its files reach DIR."""
        ran = ran and self.rotd and not r.job.endswith("s")
        rotd_report = self.rotd_check(r) if ran else None
        dest = os.path.join(self.out, r.stem)
        reports = [x for x in (report, rotd_report) if x]
        if reports:
            text = "".join(reports)
            r.status, r.report = "failed", text.split("\n", 1)[0][len(r.path) + 2:]
            write_whole(dest + ".err", text)
        else:
            r.status = "ok"
            table = whole or r.kept
            if table is not None:
                self.mean.add(table)
                r.in_mean = True
        self.log.add(r)                   # its line before its tables
        if report is None and not r.job.endswith("r"):
            os.replace(os.path.join(self.scratch, r.job + ".csv"), dest + ".csv")
        elif report is not None:
            table = os.path.join(self.scratch, r.job + ".csv")
            if partial and os.path.exists(table) and os.path.getsize(table) > 0:
                os.replace(table, dest + PARTIAL)
            else:
                remove(dest + PARTIAL)
            remove(dest + ".csv")
        if ran:
            for ext in ROTD_EXTS:
                if rotd_report is None:
                    os.replace(os.path.join(self.scratch, r.job + ext), dest + ext)
                else:
                    remove(dest + ext)
        if not reports:
            remove(dest + ".err")
            remove(dest + PARTIAL)
        self.cleanup(r)
        self.progress.ended(r)

    def finish(self, r, status=None):
        """Take a record's files out of the scratch folder once its run has
        ended (status is rspec's exit status, None when no line came, "-"
        when its table is kept).  A table counts only with the echo of a
        record that has a spectrum (two samples or more, an interval above
        zero) and values in every cell."""
        if status == "-" or (status is None and r.job.endswith("r")):
            if status is None and self.text(r, ".rerr") is None:
                return                    # never started
            self.settle(r)
            return
        err = self.text(r, ".err")
        if status is None and err is None:
            return                        # never started
        con = self.text(r, ".con")
        echo = ECHO.search(con or "")
        if echo:
            r.nn, r.dt = echo.group(1), echo.group(2)
        whole = fault = None
        if status in ("0", PENDING) and not err:
            whole, fault = read_whole(os.path.join(self.scratch, r.job + ".csv"))
            if whole is not None or fault:    # a whole table: its echo first
                said = echo_fault(r.nn, r.dt) if echo else \
                    "rspec printed no echo of the record (nn and DT)"
                if said:
                    whole, fault = None, said
        if whole is not None:
            r.peaks = peaks(whole)
            self.settle(r, whole=whole)
            return
        if err:
            report = err
            if len(err) >= CAPTURE_LIMIT:
                report = err[:CAPTURE_LIMIT] + "\n(its standard error was cut at %s)\n" % CAPTURE_TEXT
        elif fault:
            report = fault + "\n"
        elif status is None:
            report = ("timed out after %g s\n" % self.timeout if r.job in self.timed_out
                      else "rspec was stopped before it ended\n")
        elif status in ("0", PENDING):
            report = "rspec ended with status 0 but left no whole table\n"
        else:
            report = "rspec ended with status %s and no report\n" % status
        if con is not None and len(con) >= CAPTURE_LIMIT:
            report = "its standard output was cut at %s (the program wrote more)\n%s" % (
                CAPTURE_TEXT, report)
        self.settle(r, self.report(r, report), partial=not fault)

    def summarised(self, job, fields):
        """A job's line of a table it read (see batch_summary.awk)."""
        r = self.by_job.get(job)
        if r is None or r.status is not None:
            return
        if (fields and fields[0] == "ok" and len(fields) == 3 + TABLE_FIELDS
                and not echo_fault(fields[1], fields[2])):
            r.nn, r.dt, r.peaks = fields[1], fields[2], fields[3:]
            self.settle(r)
        else:
            self.finish(r, "0")

    def cleanup(self, r):
        if r.copied:                      # a link costs no room: it goes at the end
            remove(os.path.join(self.scratch, r.job + ".dat"))

    def merge_sums(self):
        """Add the sums the jobs wrote, each only when all its tables are
        ones that reached the folder through the job's summary."""
        for name in os.listdir(self.scratch):
            if not name.endswith(".sum"):
                continue
            try:
                with open(os.path.join(self.scratch, name)) as f:
                    lines = f.read().split("\n")
            except OSError:
                continue
            members = [self.by_job.get(j) for j in lines[0].split()]
            if not members or any(r is None or r.status != "ok" or r.in_mean for r in members):
                continue
            cells = [None if c == "*" else int(c) for line in lines[1:1 + PERIOD_COUNT]
                     for c in line.split(",")]
            if len(cells) != PERIOD_COUNT * len(COLUMNS):
                continue
            self.mean.add_sums(len(members), cells)
            for r in members:
                r.in_mean = True

    def add_unsummed(self, records):
        """Tables of records that succeeded but are in no job's sums: read
        where they now are, in the output folder."""
        for r in records:
            if r.status == "ok" and not r.in_mean:
                whole = read_exact(os.path.join(self.out, r.stem + ".csv"))
                if whole is None:
                    raise cli.Failure("%s: the table of %s changed during the batch"
                                      % (os.path.join(self.out, r.stem + ".csv"), r.path))
                self.mean.add(whole)
                r.in_mean = True


def summary_line(r):
    return [r.path, r.status, r.nn, r.dt, r.report] + r.peaks + [r.damping] + (
        [] if r.rotd is None else r.rotd)


def write_summary(out, records, rotd=False):
    """The summary of the records that have ended, in the order given."""
    text = io.StringIO()
    w = csv.writer(text, lineterminator="\n")
    w.writerow(SUMMARY_COLUMNS + (batch_rotd.SUMMARY_COLUMNS if rotd else []))
    for r in records:
        if r.status:
            w.writerow(summary_line(r))
    write_whole(os.path.join(out, SUMMARY), text.getvalue(), encoding=None)


class SummaryLog:
    """While the batch runs, each record's line is added to the summary as
    it ends, so that a batch killed outright still leaves one (in the order
    the records ended); the end rewrites it in the order given.  A line that
    cannot be written whole is taken back out."""

    def __init__(self, out, records, rotd=False):
        write_summary(out, records, rotd)
        self.path = os.path.join(out, SUMMARY)
        self.file = open(self.path, "ab")

    def add(self, r):
        line = []
        csv.writer(_Lines(line), lineterminator="\n").writerow(summary_line(r))
        end = self.file.tell()
        try:
            self.file.write(line[0].encode("utf-8", errors="replace"))
            self.file.flush()
        except OSError as e:
            try:
                self.file.truncate(end)
                self.file.seek(end)
            except OSError:
                pass
            raise named(e, self.path)

    def close(self):
        try:
            self.file.close()
        except OSError:
            pass                          # the line that failed was taken back


class _Lines:
    def __init__(self, lines):
        self.lines = lines

    def write(self, text):
        self.lines.append(text)


def unreadable(r, out):
    """A record that cannot be read (missing, a symbolic link loop, not a
    regular file such as a device) fails at once, before anything runs, is
    said on standard error, and leaves no file of its own in the folder."""
    try:
        st = os.stat(r.path)
        if not stat.S_ISREG(st.st_mode):
            raise OSError(0, "not a regular file")
        with open(r.path, "rb"):
            pass
        return False
    except OSError as e:
        why = e.strerror or str(e)
        if e.errno == errno.ELOOP:
            why = "a loop of symbolic links"
        r.status = "failed"
        r.report = "cannot read the record: %s" % why
        cli.say(PROG, "%s: %s" % (r.path, r.report))
        dest = os.path.join(out, r.stem)
        for stale in (".csv", ".err", PARTIAL):
            remove(dest + stale)
        return True


def keep(a, records):
    """With --resume, the records whose whole table is in DIR: (record,
    table) with the table's damping from the earlier summary.  Tables made
    at another damping than --damping's (or at one the summary does not
    say) are refused: their mean would mix dampings."""
    if not a.resume:
        return []
    earlier = previous_summary(a.out)
    kept = []
    for r in records:
        path = os.path.join(a.out, r.stem + ".csv")
        whole = read_whole(path)[0] if os.path.exists(path) else None
        if whole is None:
            continue
        old = earlier.get(r.path, {})
        damping = old.get("damping") or ""
        if not same_damping(damping, a.damping):
            said = "at damping %s" % damping if damping else "at a damping the summary does not say"
            raise cli.Usage("%s was made %s, not %s: resume with --damping %s, or use --force "
                            "to remake every table" % (path, said, a.damping, damping or "H"))
        r.peaks, r.damping = peaks(whole), damping
        r.nn, r.dt = old.get("nn", ""), old.get("dt", "")
        r.kept = whole
        kept.append(r)
    if a.rotd:
        for r in records:
            kept_rotd = rotd_kept(a.out, r)
            if r.kept is not None and kept_rotd:
                continue
            if r.kept is not None:
                r.job += "r"
            elif kept_rotd:
                r.job += "s"
    for r in kept:
        if not r.job.endswith("r"):
            r.status = "ok"
    return kept


def rotd_kept(out, r):
    """The record's RotD tables in DIR read whole: its summary fields are
    taken from them."""
    dest = os.path.join(out, r.stem)
    try:
        table = batch_rotd.read_rotd_text(dest + batch_rotd.TABLE_EXT)
        r.rotd = batch_rotd.summary_fields(table, batch_rotd.read_measures(
            dest + batch_rotd.MEASURES_EXT))
        return True
    except cli.Failure:
        return False


def damping_value(text):
    """A damping as given (a Fortran exponent letter allowed), or None."""
    try:
        return float(text.replace("d", "e").replace("D", "e"))
    except ValueError:
        return None


def same_damping(x, y):
    return damping_value(x) is not None and damping_value(x) == damping_value(y)


class Stopped(Exception):
    """A signal came while no GNU parallel ran."""


def run(a, program, records):
    os.makedirs(a.out, exist_ok=True)
    held = lock(a.out)
    try:
        return run_locked(a, program, records)
    finally:
        os.close(held)


def run_locked(a, program, records):
    kept = keep(a, records)
    if a.resume or a.force:
        clear_leftovers(a.out, records)
    todo = [r for r in records if r.status is None and not unreadable(r, a.out)]
    for r in todo:
        if r.kept is None:
            r.damping = a.damping
        if a.rotd and r.rotd is None:
            r.rotd = [""] * len(batch_rotd.SUMMARY_COLUMNS)
    got = []
    runner = {}

    def on_signal(signum, frame):
        got.append(signum)
        proc = runner.get("proc")
        if proc is None:
            raise Stopped()
        try:                              # a hang-up is taken as SIGTERM
            proc.send_signal(signal.SIGTERM if signum == signal.SIGHUP else signum)
        except OSError:
            pass

    old = {s: signal.signal(s, on_signal)
           for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)}
    scratch = log = batch = None
    try:
        # The summary begins with the records that have ended already:
        # kept tables and records that cannot be read.
        scratch = tempfile.mkdtemp(prefix=SCRATCH_PREFIX, dir=a.out)
        log = SummaryLog(a.out, records, a.rotd)
        batch = Batch(a.out, scratch, records, log, a.timeout, a.rotd)
        for r in kept:
            if r.status == "ok":
                batch.mean.add(r.kept)
                r.in_mean = True
        jobs = []
        for r in todo:
            try:
                r.copied = link_or_copy(r.path, os.path.join(scratch, r.job + ".dat"))
                jobs.append(r)
            except OSError as e:
                if e.filename and os.path.dirname(os.path.abspath(e.filename)) == scratch:
                    raise
                batch.settle(r, "%s: cannot read the record: %s\n" % (r.path, e.strerror or e),
                             ran=False)
        per_job = 1                       # each record comes back by itself
        if not a.sshloginfile and not a.timeout:
            jobs, per_job = job_order(jobs, min(a.jobs or os.cpu_count() or 1, len(jobs) or 1))
        if not a.sshloginfile:
            shutil.copyfile(SUMMARY_AWK, os.path.join(scratch, "summary.awk"))
        with open(os.path.join(scratch, "jobs"), "w") as f:
            f.writelines(r.job + "\n" for r in jobs)
        batch.progress = Progress(len(jobs))
        why_not_run = "GNU parallel ended before it ran"
        if jobs:
            why_not_run = parallel(a, program, scratch, jobs, per_job, batch, runner, got)
        for r in jobs:                    # records whose summary never came
            if r.status is None:
                batch.finish(r, PENDING if r.pending else None)
        batch.progress.close()
        batch.merge_sums()
    except Stopped:
        why_not_run = None
    except OSError as e:
        stop(runner.get("proc"))
        if batch is not None:
            batch.progress.close()
        raise cli.OutputError("%s: %s" % (e.filename or a.out, e.strerror or e))
    finally:
        for s, h in old.items():
            signal.signal(s, h)
        if log is not None:
            log.close()
        if scratch is not None:
            shutil.rmtree(scratch, ignore_errors=True)

    if got:
        why_not_run = "interrupted by %s; --resume runs them" % signal.Signals(got[0]).name
    for r in records:
        if r.status is None:
            r.status, r.report = "not run", why_not_run
    write_summary(a.out, records, a.rotd)
    ok = [r for r in records if r.status == "ok"]
    failed = [r for r in records if r.status == "failed"]
    not_run = [r for r in records if r.status == "not run"]
    mean_path = os.path.join(a.out, MEAN)
    mixed = len({damping_value(r.damping) for r in ok}) > 1
    if ok and not not_run and not mixed:
        batch.add_unsummed(records)
        write_whole(mean_path, batch.mean.table())
    else:
        remove(mean_path)
    if a.rotd:
        rotd_means(a.out, ok if not not_run and not mixed else [])
    print("%s: %d ok, %d failed%s; summary in %s"
          % (PROG, len(ok), len(failed),
             ", %d not run (%s)" % (len(not_run), why_not_run) if not_run else "",
             os.path.join(a.out, SUMMARY)),
          file=sys.stderr)
    for r in failed:
        print("%s: %s failed: %s" % (PROG, r.path, r.report), file=sys.stderr)
    if mixed:
        raise cli.Usage("no mean: the tables were made at different dampings")
    if got:
        return exits.SIGNALLED + got[0]
    return exits.FAILED if failed or not_run else exits.DONE


def rotd_means(out, ok):
    """mean.rotd.csv and logmean.rotd.csv of the RotD tables of the records
    that succeeded (none where none did or their layouts differ)."""
    paths = [os.path.join(out, n) for n in (batch_rotd.MEAN, batch_rotd.LOGMEAN)]
    try:
        tables = [batch_rotd.read_rotd_text(os.path.join(out, r.stem + batch_rotd.TABLE_EXT))
                  for r in ok]
        texts = batch_rotd.means(tables) if tables else None
    except cli.Failure as e:
        cli.say(PROG, "no mean of the RotD tables: %s" % e)
        texts = None
    for path, text in zip(paths, texts or (None, None)):
        if text is None:
            remove(path)
        else:
            write_whole(path, text)


def stop(proc):
    """Stop GNU parallel and its jobs: SIGTERM makes it end them (each job
    runs in a process group of its own), then SIGKILL if it does not end."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    except OSError:
        pass


def parallel(a, program, scratch, jobs, per_job, batch, runner, got):
    """Run the jobs under GNU parallel, taking each record's files as its
    line comes back.  Returns why records it did not run were not run."""
    joblog = os.path.abspath(os.path.join(a.out, JOBLOG))
    cmd = ["parallel", "--will-cite", "--halt", "never",
           "--joblog", ("+" if a.resume else "") + joblog]
    # Never more job slots than jobs (on each host, with --sshloginfile).
    slots = (min(a.jobs, len(jobs)) if a.jobs else 0) if a.sshloginfile else \
        min(a.jobs or os.cpu_count() or 1, -(-len(jobs) // per_job))
    if slots:
        cmd += ["-j", str(slots)]
    if a.timeout:
        cmd += ["--timeout", "%g" % a.timeout]
    why = "GNU parallel ended before it ran them"
    if a.sshloginfile:
        hosts, dead = reachable(a.sshloginfile, scratch)
        if dead:
            cli.say(PROG, "hosts that cannot be reached, left out: %s" % ", ".join(dead))
            why = "no host could run them (%s cannot be reached)" % ", ".join(dead)
        # Results come back when the job has ended, before its lines.
        cmd += ["--sshloginfile", hosts,
                "--workdir", "...", "--transferfile", "{}.dat", "--return", "{}.csv",
                "--return", "{}.con", "--return", "{}.err", "--cleanup"]
        if a.rotd:
            for ext in (".rotd.csv", ".measures.csv", ".rerr"):
                cmd[-1:-1] = ["--return", "{}" + ext]
    else:
        # Each record is taken as soon as its line comes; a line is one
        # short write, so the jobs' output need not be grouped.
        cmd += ["--ungroup", "-n", str(per_job)]
    cmd += [job_command(program, a.damping, bool(a.sshloginfile),
                        rotd_words(a) if a.rotd else None), "::::", "jobs"]
    env = dict(os.environ, PARALLEL_SHELL="/bin/sh")
    try:
        start = os.path.getsize(joblog) if a.resume else 0
    except OSError:
        start = 0
    # Its own process group: only the batch decides what reaches it.
    # Its own process group: only the batch decides what reaches it.  Its
    # warnings (a job killed at --timeout, a host's transfer errors) are
    # the batch's to say: its first error line only explains records it
    # did not run.
    said = os.path.join(scratch, "parallel.err")
    with open(said, "w") as err:
        proc = subprocess.Popen(cmd, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, text=True, process_group=0,
                                stderr=err)
    runner["proc"] = proc
    try:
        for line in proc.stdout:
            if line.startswith("S\t"):
                words = line.rstrip("\n").split("\t")
                batch.summarised(words[1], words[2:])
                continue
            job, _, status = line.strip().partition(" ")
            r = batch.by_job.get(job)
            if r is None or r.status is not None:
                continue
            if a.rotd:
                status, _, r.rotd_status = status.partition(" ")
            if status == PENDING:
                r.pending = True
            else:
                batch.finish(r, status)
        proc.wait()
    except BaseException:
        stop(proc)
        raise
    finally:
        runner.pop("proc", None)
    if a.timeout:
        batch.timed_out = timed_out(joblog, start, a.timeout)
    try:
        with open(said, errors="replace") as f:
            first = next((l.strip() for l in f if l.startswith("parallel: Error")), None)
    except OSError:
        first = None
    return "%s: %s" % (why, first) if first else why


JOBLOG_JOB = re.compile(r"for j in ([0-9rs ]+);")


def timed_out(joblog, start, timeout):
    """The jobs that GNU parallel's joblog (from byte START on) shows ended by
    a signal at --timeout."""
    try:
        with open(joblog, errors="replace") as f:
            f.seek(start)
            lines = f.read().split("\n")
    except OSError:
        return set()
    out = set()
    for line in lines:
        f = line.split("\t")
        if len(f) < 9 or not f[0].isdigit():
            continue
        try:
            runtime, sig = float(f[3]), int(f[7])
        except ValueError:
            continue
        m = JOBLOG_JOB.search(f[8])
        if sig and runtime >= timeout * 0.99 and m:
            out.update(m.group(1).split())
    return out


def body(argv):
    a = parse_args(argv)
    program, records = plan(a)
    return run(a, program, records)


def main(argv=None):
    return cli.main(PROG, body, argv)
