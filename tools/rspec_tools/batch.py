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
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

from . import cli, exits
from .rspec_table import (COLUMNS, DECIMALS, HEADER, NO_VALUE, PERIOD_COUNT, Mean,
                          period_text, read_exact)

PROG = "rspec-batch"
# In the scratch folder the N-th record is NNNNNN.dat, its table NNNNNN.csv,
# its console output NNNNNN.con and its standard error NNNNNN.err; a job's
# sums are in NNNNNN.sum, named for its first whole table.
SUMMARY = "summary.csv"
MEAN = "mean.csv"
JOBLOG = "joblog"
PARTIAL = ".partial.csv"
SUMMARY_AWK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "batch_summary.awk")
# Periods whose Sa the summary reports besides the peak, as the table prints them.
SUMMARY_PERIODS = (0.2, 1.0)
SUMMARY_COLUMNS = ["record", "status", "nn", "dt", "report"] + [
    "sa%d_%s" % (c, what) for c in (1, 2, 3)
    for what in ("peak", "peak_period") + tuple("at_%.1fs" % p for p in SUMMARY_PERIODS)]
# The summary's fields that come from a record's table.
TABLE_FIELDS = len(SUMMARY_COLUMNS) - 5
DAMPING = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$")
ECHO = re.compile(r"nn and DT=\s*(\S+)\s+(\S+)")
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


# ---------------------------------------------------------------- files

def write_whole(path, text):
    """Write a file under a temporary name beside it, then rename it into
    place, so that it appears only complete."""
    tmp = "%s.tmp%d" % (path, os.getpid())
    with open(tmp, "w", encoding="ascii", errors="replace", newline="") as f:
        f.write(text)
    os.replace(tmp, path)


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def link_or_copy(src, dst):
    """Put the record into the scratch folder: a hard link where the file
    system allows one (rspec only reads it), else a copy.  True for a copy."""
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
        self.copied = False
        self.status = None                # "ok", "failed", None (not run)
        self.nn = self.dt = self.report = ""
        self.peaks = [""] * TABLE_FIELDS  # summary fields from its table
        self.in_mean = False              # its table is in the mean's sums
        self.pending = False              # ran well; its job's summary to come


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
    p.add_argument("records", nargs="*", metavar="RECORD")
    a = p.parse(argv, intermixed=True)
    if not a.records:
        p.error("no RECORD given")
    if a.resume and a.force:
        p.error("--resume and --force exclude each other")
    if a.jobs is not None and a.jobs < 1:
        p.error("-j needs a positive number")
    if not DAMPING.match(a.damping):
        p.error("--damping needs a number, not %r" % a.damping)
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
    records = [Record(i + 1, p) for i, p in enumerate(a.records)]
    seen = {}
    for r in records:
        if r.stem in ("summary", "mean") or r.stem.endswith(".partial"):
            raise cli.Usage("record %s: its table would be %s.csv, a name the "
                            "batch uses for itself" % (r.path, r.stem))
        if r.stem in seen:
            raise cli.Usage("records %s and %s have the same name %s: their "
                            "tables would collide" % (seen[r.stem], r.path, r.stem))
        seen[r.stem] = r.path
    if os.path.exists(a.out) and not os.path.isdir(a.out):
        raise cli.Usage("--out %s is not a folder" % a.out)
    existing = [os.path.join(a.out, r.stem + ".csv") for r in records]
    existing += [os.path.join(a.out, n) for n in (SUMMARY, MEAN)]
    existing = [p for p in existing if os.path.exists(p)]
    if existing and not (a.force or a.resume):
        more = " (and %d more)" % (len(existing) - 1) if len(existing) > 1 else ""
        raise cli.Usage("%s already exists%s; use --force to replace or --resume "
                        "to keep it" % (existing[0], more))
    return program, records


def previous_summary(out):
    """nn and dt of records in an earlier summary, for tables kept by
    --resume (the table does not hold them)."""
    try:
        with open(os.path.join(out, SUMMARY), newline="") as f:
            return {row["record"]: row for row in csv.DictReader(f)}
    except (OSError, csv.Error, KeyError):
        return {}


def job_command(program, damping, remote):
    """A job runs rspec on one or a few records, one after the other, and
    prints a line with the record's number and rspec's exit status as each
    ends (PENDING for a status 0 without a report); it fails when any of
    them failed.  A local job then reads its whole tables (see
    batch_summary.awk).  The shell's own stderr is dropped: it would add
    "Aborted" to the terminal for each failed record, whose report is in its
    .err file.  On another host an empty table stands for none, since every
    file named for return must exist."""
    run = ("printf '%%s\\n' \"$j.dat\" %s \"$j.csv\" | %s >\"$j.con\" 2>\"$j.err\"; s=$?;"
           % (shlex.quote(damping), shlex.quote(program)))
    if remote:
        return ("exec 2>/dev/null; f=0; for j in {}; do %s"
                " [ -e \"$j.csv\" ] || : >\"$j.csv\"; echo \"$j $s\"; [ $s = 0 ] || f=1;"
                " done; exit $f" % run)
    summarise = ("%s -v OUT=\"$1.sum\" -f summary.awk \"$@\" && mv \"$1.sum.tmp\" \"$1.sum\""
                 % shlex.join(summary_awk()))
    return ("exec 2>/dev/null; f=0; set --; for j in {}; do %s"
            " if [ $s = 0 ] && ! [ -s \"$j.err\" ]; then echo \"$j %s\"; set -- \"$@\" \"$j.csv\";"
            " else echo \"$j $s\"; f=1; fi; done;"
            " [ $# = 0 ] || %s; exit $f" % (run, PENDING, summarise))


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
    """The records' files, their summary and the mean as the runs end."""

    def __init__(self, out, scratch, records, log):
        self.out, self.scratch, self.log = out, scratch, log
        self.mean = Mean()
        self.progress = Progress(0)
        self.by_job = {r.job: r for r in records}

    def text(self, r, ext):
        try:
            with open(os.path.join(self.scratch, r.job + ext), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except OSError:
            return None

    def report(self, r, err):
        """rspec's report, beginning with the record's own path, the scratch
        names replaced by the record's path and its table's."""
        lines = err.replace(r.job + ".dat", r.path).replace(
            r.job + ".csv", os.path.join(self.out, r.stem + ".csv"))
        return "%s: %s" % (r.path, lines)

    def succeeded(self, r, fields=None, whole=None):
        """The record's table is whole: FIELDS (nn, dt, peaks) from its job,
        or None to take them from WHOLE, the table read here."""
        table = os.path.join(self.scratch, r.job + ".csv")
        if fields is None:
            echo = ECHO.search(self.text(r, ".con") or "")
            if echo:
                r.nn, r.dt = echo.group(1), echo.group(2)
            r.peaks = peaks(whole)
            self.mean.add(whole)
            r.in_mean = True
        else:
            r.nn, r.dt, r.peaks = fields[0], fields[1], fields[2:]
        r.status = "ok"
        dest = os.path.join(self.out, r.stem)
        self.log.add(r)                   # its line before its table
        os.replace(table, dest + ".csv")
        remove(dest + ".err")
        remove(dest + PARTIAL)

    def failed(self, r, report):
        dest = os.path.join(self.out, r.stem)
        write_whole(dest + ".err", report)
        table = os.path.join(self.scratch, r.job + ".csv")
        if os.path.exists(table) and os.path.getsize(table) > 0:
            os.replace(table, dest + PARTIAL)
        else:
            remove(dest + PARTIAL)
        remove(dest + ".csv")
        r.status, r.report = "failed", report.split("\n", 1)[0][len(r.path) + 2:]
        self.log.add(r)

    def finish(self, r, status=None):
        """Take a record's files out of the scratch folder once its run has
        ended (status is rspec's exit status, None when no line came)."""
        err = self.text(r, ".err")
        if status is None and err is None:
            return                        # never started
        whole = None
        if status in ("0", PENDING) and not err:
            whole = read_exact(os.path.join(self.scratch, r.job + ".csv"))
        if whole is not None:
            self.succeeded(r, whole=whole)
        else:
            echo = ECHO.search(self.text(r, ".con") or "")
            if echo:
                r.nn, r.dt = echo.group(1), echo.group(2)
            if err:
                report = err
            elif status is None:
                report = "rspec was stopped before it ended\n"
            elif status in ("0", PENDING):
                report = "rspec ended with status 0 but left no whole table\n"
            else:
                report = "rspec ended with status %s and no report\n" % status
            self.failed(r, self.report(r, report))
        self.cleanup(r)
        self.progress.ended(r)

    def summarised(self, job, fields):
        """A job's line of a table it read (see batch_summary.awk)."""
        r = self.by_job.get(job)
        if r is None or r.status is not None:
            return
        if fields and fields[0] == "ok" and len(fields) == 3 + TABLE_FIELDS:
            self.succeeded(r, fields[1:])
            self.cleanup(r)
            self.progress.ended(r)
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
    return [r.path, r.status, r.nn, r.dt, r.report] + r.peaks


def write_summary(out, records):
    """The summary of the records that have ended, in the order given."""
    tmp = os.path.join(out, SUMMARY + ".tmp%d" % os.getpid())
    with open(tmp, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(SUMMARY_COLUMNS)
        for r in records:
            if r.status:
                w.writerow(summary_line(r))
    os.replace(tmp, os.path.join(out, SUMMARY))


class SummaryLog:
    """While the batch runs, each record's line is added to the summary as
    it ends, so that a batch killed outright still leaves one (in the order
    the records ended); the end rewrites it in the order given."""

    def __init__(self, out, records):
        write_summary(out, records)
        self.file = open(os.path.join(out, SUMMARY), "a", newline="")
        self.writer = csv.writer(self.file, lineterminator="\n")

    def add(self, r):
        self.writer.writerow(summary_line(r))
        self.file.flush()

    def close(self):
        self.file.close()


def missing(r, out):
    """A record that cannot be read fails at once, before anything runs,
    and leaves no file of its own in the folder."""
    try:
        with open(r.path, "rb"):
            pass
        return False
    except OSError as e:
        r.status = "failed"
        r.report = "cannot read the record: %s" % (e.strerror or e)
        cli.say(PROG, "%s: %s" % (r.path, r.report))
        dest = os.path.join(out, r.stem)
        for stale in (".csv", ".err", PARTIAL):
            remove(dest + stale)
        return True


def run(a, program, records):
    todo, kept = [], []
    for r in records:
        path = os.path.join(a.out, r.stem + ".csv")
        whole = read_exact(path) if a.resume and os.path.exists(path) else None
        if whole is not None:
            kept.append((r, whole))
        elif not missing(r, a.out):
            todo.append(r)
    os.makedirs(a.out, exist_ok=True)
    earlier = previous_summary(a.out) if a.resume else {}

    for r, whole in kept:
        r.status, r.peaks = "ok", peaks(whole)
        old = earlier.get(r.path, {})
        r.nn, r.dt = old.get("nn", ""), old.get("dt", "")
    # The summary begins with the records that have ended already: kept
    # tables and records that cannot be read.
    scratch = tempfile.mkdtemp(prefix=".rspec-batch-", dir=a.out)
    log = SummaryLog(a.out, records)
    batch = Batch(a.out, scratch, records, log)
    for r, whole in kept:
        batch.mean.add(whole)
        r.in_mean = True
    interrupted = []
    try:
        jobs = []
        for r in todo:
            try:
                r.copied = link_or_copy(r.path, os.path.join(scratch, r.job + ".dat"))
                jobs.append(r)
            except OSError as e:
                batch.failed(r, "%s: cannot read the record: %s\n" % (r.path, e.strerror or e))
        per_job = 1                       # each record comes back by itself
        if not a.sshloginfile:
            jobs, per_job = job_order(jobs, a.jobs or os.cpu_count() or 1)
            shutil.copyfile(SUMMARY_AWK, os.path.join(scratch, "summary.awk"))
        with open(os.path.join(scratch, "jobs"), "w") as f:
            f.writelines(r.job + "\n" for r in jobs)
        batch.progress = Progress(len(jobs))
        if jobs:
            interrupted = parallel(a, program, scratch, jobs, per_job, batch)
        for r in jobs:                    # records whose summary never came
            if r.status is None:
                batch.finish(r, PENDING if r.pending else None)
        batch.progress.close()
        batch.merge_sums()
    finally:
        log.close()
        shutil.rmtree(scratch, ignore_errors=True)

    write_summary(a.out, records)
    ok = [r for r in records if r.status == "ok"]
    failed = [r for r in records if r.status == "failed"]
    not_run = [r for r in records if r.status is None]
    mean_path = os.path.join(a.out, MEAN)
    if ok and not not_run:
        batch.add_unsummed(records)
        write_whole(mean_path, batch.mean.table())
    else:
        remove(mean_path)
    print("%s: %d ok, %d failed%s; summary in %s"
          % (PROG, len(ok), len(failed),
             ", %d not run (interrupted; --resume runs them)" % len(not_run)
             if not_run else "", os.path.join(a.out, SUMMARY)),
          file=sys.stderr)
    for r in failed:
        print("%s: %s failed: %s" % (PROG, r.path, r.report), file=sys.stderr)
    if interrupted:
        return exits.SIGNALLED + interrupted[0]
    return exits.FAILED if failed or not_run else exits.DONE


def parallel(a, program, scratch, jobs, per_job, batch):
    """Run the jobs under GNU parallel, taking each record's files as its
    line comes back.  Returns the signals that interrupted the batch."""
    cmd = ["parallel", "--will-cite", "--halt", "never",
           "--joblog", ("+" if a.resume else "") + os.path.abspath(
               os.path.join(a.out, JOBLOG))]
    if a.jobs:
        cmd += ["-j", str(a.jobs)]
    if a.sshloginfile:
        # Results come back when the job has ended, before its lines.
        cmd += ["--sshloginfile", os.path.abspath(a.sshloginfile),
                "--workdir", "...", "--transferfile", "{}.dat", "--return", "{}.csv",
                "--return", "{}.con", "--return", "{}.err", "--cleanup"]
    else:
        # Each record is taken as soon as its line comes; a line is one
        # short write, so the jobs' output need not be grouped.
        cmd += ["--ungroup", "-n", str(per_job)]
    cmd += [job_command(program, a.damping, bool(a.sshloginfile)), "::::", "jobs"]
    env = dict(os.environ, PARALLEL_SHELL="/bin/sh")
    got = []

    def on_signal(signum, frame):
        got.append(signum)
        try:
            proc.send_signal(signum)
        except OSError:
            pass

    proc = subprocess.Popen(cmd, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, text=True)
    old = {s: signal.signal(s, on_signal) for s in (signal.SIGINT, signal.SIGTERM)}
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
            if status == PENDING:
                r.pending = True
            else:
                batch.finish(r, status)
        proc.wait()
    finally:
        for s, h in old.items():
            signal.signal(s, h)
    return got


def body(argv):
    a = parse_args(argv)
    program, records = plan(a)
    return run(a, program, records)


def main(argv=None):
    return cli.main(PROG, body, argv)
