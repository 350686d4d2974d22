#!/usr/bin/env python3
"""End-to-end tests of tools/rspec-batch with real processes.

usage: batch_test.py GROUP RSPEC_BATCH RSPEC MAKE_RECORD
GROUP is one of: suite, refusals, resume, ssh, terminal, records, stops, rotd.  Exit 77 (skipped) where GNU
parallel or rsync is missing.
"""

import csv
import glob
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from decimal import Decimal, ROUND_HALF_EVEN

# rspec's table layout, period grid and capacity, from the tools' package
# beside rspec-batch.
sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[2])) if len(sys.argv) > 2 else ".")
from rspec_tools.rspec_table import (CAPACITY, COLUMNS, DECIMALS, HEADER,  # noqa: E402
                                     PERIOD_COUNT, period_text)

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


class Env:
    def __init__(self, batch, rspec, make_record):
        self.batch, self.rspec, self.make_record = (
            os.path.abspath(p) for p in (batch, rspec, make_record))
        self.tmp = tempfile.mkdtemp(prefix="batch-test-")
        self.path = os.path.dirname(self.rspec) + os.pathsep + os.environ["PATH"]
        self.direct_cache = {}

    def record(self, name, rows=800, seed=1, extra=()):
        path = os.path.join(self.tmp, "records", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run([sys.executable, self.make_record, "--rows", str(rows),
                        "--seed", str(seed), "-o", path] + list(extra), check=True)
        return path

    def text_record(self, name, text):
        path = os.path.join(self.tmp, "records", name)
        write(path, text)
        return path

    def run(self, args, env=None, **kw):
        e = dict(os.environ, PATH=self.path)
        e.update(env or {})
        return subprocess.run([self.batch] + args, env=e, capture_output=True,
                              text=True, stdin=subprocess.DEVNULL, **kw)

    def direct(self, record, number=1, damping="0.05"):
        """rspec run by hand on the record, under the names the batch gives
        the number-th record: (status, console, stderr, table or None)."""
        key = (record, number, damping)
        if key not in self.direct_cache:
            d = tempfile.mkdtemp(dir=self.tmp)
            name = "%06d" % number
            shutil.copyfile(record, os.path.join(d, name + ".dat"))
            p = subprocess.run([self.rspec], input=("%s.dat\n%s\n%s.csv\n" % (name, damping, name))
                               .encode(), cwd=d, capture_output=True)
            table = os.path.join(d, name + ".csv")
            tb = open(table, "rb").read() if os.path.exists(table) else None
            self.direct_cache[key] = (p.returncode, p.stdout.decode(),
                                      p.stderr.decode(), tb)
        return self.direct_cache[key]


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def no_scratch_left(out):
    check(not [n for n in os.listdir(out) if n.startswith(".rspec-batch-")],
          "scratch folders left in %s" % out)


def as_reported(err, record, number, out):
    """rspec's report as the batch leaves it: beginning with the record's
    path, the scratch names replaced by the record's and its table's."""
    return record + ": " + err.replace("%06d.dat" % number, record).replace(
        "%06d.csv" % number, os.path.join(out, stem(record) + ".csv"))


def expected_mean(tables):
    """The suite mean computed apart from the tool: decimal arithmetic,
    Python's own fixed-point formatting."""
    rows = [[l.split(",") for l in t.decode().splitlines()[1:]] for t in tables]
    out = [HEADER + "\n"]
    for i in range(PERIOD_COUNT):
        cells = []
        for c in range(len(COLUMNS)):
            texts = [r[i][c].strip() for r in rows]
            if any(not t[0].isdigit() for t in texts):
                cells.append("********")
                continue
            m = sum(Decimal(t) for t in texts) / len(texts)
            q = Decimal(1).scaleb(-DECIMALS[c])
            cells.append("%8s" % m.quantize(q, rounding=ROUND_HALF_EVEN))
        out.append(",".join(cells) + "\n")
    return "".join(out)


def expected_peaks(table):
    rows = [l.split(",") for l in table.decode().splitlines()[1:]]
    out = []
    for c in (1, 2, 3):
        vals = [(Decimal(r[c]) if "*" not in r[c] else Decimal("Infinity"), r) for r in rows]
        top = max(v for v, _ in vals)
        first = next(r for v, r in vals if v == top)
        at = {r[0].strip(): r[c].strip() for r in rows}
        out += [first[c].strip(), first[0].strip(), at[period_text(0.2).strip()],
                at[period_text(1.0).strip()]]
    return out


# ---------------------------------------------------------------- groups

def suite(env):
    """About twenty records, two damaged, one over capacity, one whose table
    write fails part-way, one with a long path: every outcome in one batch."""
    recs = []
    for k in range(14):
        recs.append(env.record("r%02d.dat" % k, rows=400 + 150 * k, seed=k + 1))
    recs.append(env.record("fine.dat", rows=1200, seed=40, extra=["--dt", "0.005"]))
    # Peaks past 99999.99 print as asterisks in some rows of this table.
    loud = env.record("loud.dat", rows=900, seed=41, extra=["--scale", "450"])
    recs.append(loud)
    longdir = os.path.join("x" * 60, "y" * 50)
    long = env.record(os.path.join(longdir, "record with spaces, a comma.dat"),
                      rows=700, seed=42)
    check(len(long) > 100, "the long path is over 100 characters")
    recs.append(long)
    bad_number = env.text_record("bad_number.dat",
                                 "t a b c\n0.00 1 2 3\n0.01 1 x 3\n")
    short_header = env.text_record("short_header.dat", "only three words\n")
    big = env.text_record("big.dat", "t a b c\n" + "".join(
        "%d 1 2 3\n" % i for i in range(CAPACITY + 1)))
    # The wrapper limits the file size for this record only, so that the
    # table write fails after some rows, as on a full disk.
    partial = env.record("partial.dat", rows=600, seed=43)
    with open(partial, "r+") as f:
        f.write("LIMIT")
    recs[5:5] = [bad_number, short_header]
    recs[12:12] = [big, partial]
    wrapper = os.path.join(env.tmp, "limited-rspec")
    write(wrapper, "#!/bin/sh\nIFS= read -r rec\nrest=$(cat)\n"
          "if grep -q '^LIMIT' \"$rec\"; then trap '' XFSZ; ulimit -f 16; fi\n"
          "exec %s <<END\n$rec\n$rest\nEND\n" % env.rspec, 0o755)
    failed = {bad_number: "invalid number: incomprehensible list input",
              short_header: "list in: end of file",
              big: "list in: record longer than %d samples" % CAPACITY,
              partial: "write: File too large"}

    out = os.path.join(env.tmp, "out")
    p = env.run(["-j", "2", "--out", out, "--rspec", wrapper] + recs)
    check(p.returncode == 1, "status 1 when records fail (got %d)" % p.returncode)
    check(p.stdout == "", "nothing on standard output: %r" % p.stdout[:200])
    check("cite" not in p.stderr.lower(), "no citation notice: %r" % p.stderr[:300])
    check("4 failed" in p.stderr, "the count of failures on stderr: %r" % p.stderr)
    no_scratch_left(out)

    ok_tables = []
    for number, r in enumerate(recs, 1):
        s = stem(r)
        status, console, err, table = env.direct(r, number)
        got = os.path.join(out, s)
        if r in failed:
            check(not os.path.exists(got + ".csv"), "no table for failed " + s)
            check(os.path.exists(got + ".err")
                  and read(got + ".err").split("\n")[0] == r + ": " + failed[r],
                  "report of %s: %r" % (s, os.path.exists(got + ".err")
                                        and read(got + ".err")[:200]))
            if r is bad_number:
                check(read(got + ".err") == as_reported(err, r, number, out),
                      "the whole report of %s: %r" % (s, read(got + ".err")))
            if r is partial:
                full = env.direct(partial)[3]
                part = open(got + ".partial.csv", "rb").read() \
                    if os.path.exists(got + ".partial.csv") else b""
                check(0 < len(part) < len(full) and full.startswith(part),
                      "the partial table is the start of the whole one")
            else:
                check(not os.path.exists(got + ".partial.csv"),
                      "no partial table for " + s)
        else:
            check(status == 0, "direct run of %s succeeds" % s)
            check(os.path.exists(got + ".csv")
                  and open(got + ".csv", "rb").read() == table,
                  "table of %s identical to a direct run" % s)
            check(not os.path.exists(got + ".err"), "no report for " + s)
            ok_tables.append(table)
    check(any(b"********" in t for t in ok_tables), "some table has asterisks")

    with open(os.path.join(out, "summary.csv"), newline="") as f:
        lines = list(csv.reader(f))
    check(len(lines) == len(recs) + 1, "summary: a line per record")
    for number, (r, line) in enumerate(zip(recs, lines[1:]), 1):
        s = stem(r)
        status, console, err, table = env.direct(r, number)
        check(line[0] == r, "summary names %s as given: %r" % (s, line[0]))
        check(line[1] == ("failed" if r in failed else "ok"), "summary status " + s)
        echo = console.split("nn and DT=")[1].split() if "nn and DT=" in console else ["", ""]
        check(line[2:4] == echo[:2], "summary nn/dt of %s: %r vs %r" % (s, line[2:4], echo))
        if r in failed:
            check(line[4] == failed[r] and line[5:] == [""] * 12 + ["0.05"], "summary line " + s)
        else:
            check(line[4:] == [""] + expected_peaks(table) + ["0.05"], "summary peaks of " + s)

    mean = read(os.path.join(out, "mean.csv"))
    check(mean == expected_mean(ok_tables), "mean against decimal arithmetic")
    check("********" in mean, "an asterisk cell makes an asterisk mean")
    log = [l.split("\t") for l in read(os.path.join(out, "joblog")).splitlines()]
    check(log[0][0] == "Seq" and len(log) > 1
          and sorted({l[6] for l in log[1:]}) == ["0", "1"],
          "a joblog, where jobs with a failed record failed")

    # Handed out several to a job (-j 1: two records a job here), the
    # records give the same tables, summary lines and mean: each job's sums
    # of its tables add up to the mean of the whole.
    fine = [r for r in recs if r not in failed]
    out3 = os.path.join(env.tmp, "out3")
    p = env.run(["-j", "1", "--out", out3] + fine)
    check(p.returncode == 0, "a batch of several records a job: %r" % p.stderr[-300:])
    check(read(os.path.join(out3, "mean.csv")) == expected_mean(ok_tables),
          "the mean of several records a job")
    with open(os.path.join(out, "summary.csv"), newline="") as f:
        first = [l for l in csv.reader(f) if l[0] in fine]
    with open(os.path.join(out3, "summary.csv"), newline="") as f:
        check(list(csv.reader(f))[1:] == first, "the summary of several records a job")
    # Where a job's own reading of its tables fails (here an awk that
    # only fails), the batch reads them itself, with the same results.
    broken = os.path.join(env.tmp, "broken-awk")
    write(os.path.join(broken, "awk"), "#!/bin/sh\nexit 2\n", 0o755)
    out4 = os.path.join(env.tmp, "out4")
    p = env.run(["-j", "1", "--out", out4] + fine,
                env={"PATH": broken + os.pathsep + env.path})
    check(p.returncode == 0, "a batch whose jobs cannot read their tables: %r" % p.stderr[-300:])
    for name in ["mean.csv", "summary.csv"] + [stem(r) + ".csv" for r in fine]:
        check(read(os.path.join(out4, name)) == read(os.path.join(out3, name)),
              "%s read by the batch as by the jobs" % name)

    # With standard input closed, not only empty, the batch still runs; the
    # mean of one table is that table, 8-character fields and asterisks too.
    out2 = os.path.join(env.tmp, "out2")
    e = dict(os.environ, PATH=env.path)
    p = subprocess.run(["sh", "-c", '"$0" --out "$1" "$2" 0<&-', env.batch,
                        out2, loud], env=e, capture_output=True, text=True)
    loud_table = env.direct(loud, recs.index(loud) + 1)[3]
    check(p.returncode == 0 and open(os.path.join(out2, "loud.csv"),
                                     "rb").read() == loud_table,
          "runs with standard input closed: %s" % p.stderr[-300:])
    check(os.path.exists(os.path.join(out2, "mean.csv"))
          and open(os.path.join(out2, "mean.csv"), "rb").read() == loud_table,
          "the mean of one table is that table")


def refusals(env):
    """Nothing runs and nothing changes when the batch would lose a table or
    mix two records up; --force replaces."""
    a = env.record("a/quake.dat", rows=500, seed=5)
    b = env.record("b/quake.dat", rows=500, seed=6)
    c = env.record("c.dat", rows=500, seed=7)
    out = os.path.join(env.tmp, "out")
    p = env.run(["--out", out, a, b])
    check(p.returncode == 2 and a in p.stderr and b in p.stderr,
          "duplicate stems refused, both named: %r" % p.stderr)
    check(not os.path.exists(out), "refusal creates nothing")

    write(os.path.join(out, "quake.csv"), "old table\n")
    p = env.run(["--out", out, a, c])
    check(p.returncode == 2 and os.path.join(out, "quake.csv") in p.stderr,
          "an existing table refused by name: %r" % p.stderr)
    check(read(os.path.join(out, "quake.csv")) == "old table\n"
          and sorted(os.listdir(out)) == ["quake.csv"], "refusal changes nothing")

    p = env.run(["--out", out, "--force", "--damping", "0.2", a, c])
    check(p.returncode == 0, "--force runs: %r" % p.stderr)
    check(open(os.path.join(out, "quake.csv"), "rb").read() == env.direct(a, damping="0.2")[3]
          != env.direct(a)[3], "--force replaces the table, made with the damping given")
    # A record that now fails takes its old table away: only its report and
    # its partial table are left, never a table from an earlier run.
    write(os.path.join(env.tmp, "d", "quake.dat"), "t a b c\n0 1 2 x\n")
    p = env.run(["--out", out, "--force", os.path.join(env.tmp, "d", "quake.dat")])
    check(p.returncode == 1 and not os.path.exists(os.path.join(out, "quake.csv"))
          and os.path.exists(os.path.join(out, "quake.err")),
          "a failed record under --force leaves no old table")
    # The missing record fails before the other one runs, said at once and
    # in the summary, and leaves no file; the summary still lists them in
    # the order given.
    none = os.path.join(env.tmp, "none.dat")
    p = env.run(["--out", out, "--force", c, none])
    check(p.returncode == 1 and p.stderr.startswith(
          "rspec-batch: %s: cannot read the record: No such file" % none)
          and not os.path.exists(os.path.join(out, "none.err"))
          and not os.path.exists(none),
          "a missing record fails and is not created: %r" % p.stderr)
    with open(os.path.join(out, "summary.csv"), newline="") as f:
        check([l[:2] for l in list(csv.reader(f))[1:]] == [[c, "ok"], [none, "failed"]],
              "the summary in the order given")

    # The mean and the summary of an earlier batch are tables too.
    other = os.path.join(env.tmp, "other")
    write(os.path.join(other, "mean.csv"), "old mean\n")
    p = env.run(["--out", other, c])
    check(p.returncode == 2 and "mean.csv" in p.stderr
          and read(os.path.join(other, "mean.csv")) == "old mean\n",
          "an existing mean refused: %r" % p.stderr)

    for args, what in ((["--damping", "five", c], "a damping that is no number"),
                       (["--force", "--resume", c], "--force with --resume"),
                       ([], "no record"),
                       (["--rspec", os.path.join(env.tmp, "nothing"), c], "a missing program"),
                       ([os.path.join(env.tmp, "summary.dat")], "a stem the batch uses")):
        p = env.run(["--out", os.path.join(env.tmp, "never")] + args)
        check(p.returncode == 2 and not os.path.exists(os.path.join(env.tmp, "never")),
              "usage error, status 2: " + what)


def resume(env):
    """A batch interrupted halfway keeps its finished tables and their
    summary; --resume runs only the rest."""
    recs = [env.record("s%d.dat" % k, rows=500, seed=10 + k) for k in range(8)]
    slow = os.path.join(env.tmp, "slow-rspec")
    write(slow, "#!/bin/sh\nsleep 0.4\nexec %s\n" % env.rspec, 0o755)
    out = os.path.join(env.tmp, "out")
    e = dict(os.environ, PATH=env.path)
    proc = subprocess.Popen([env.batch, "-j", "1", "--out", out, "--rspec", slow] + recs,
                            env=e, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 30
    while time.time() < deadline and not os.path.exists(
            os.path.join(out, stem(recs[2]) + ".csv")):
        time.sleep(0.05)
    time.sleep(0.15)                  # inside the next record's run
    proc.send_signal(signal.SIGINT)
    _, err = proc.communicate(timeout=60)
    check(proc.returncode == 130, "interrupted batch ends with 130 (got %d)" % proc.returncode)
    no_scratch_left(out)
    done = [r for r in recs if os.path.exists(os.path.join(out, stem(r) + ".csv"))]
    check(3 <= len(done) < len(recs), "interrupted halfway (%d done)" % len(done))
    if len(done) == len(recs):
        return
    for r in done:
        check(open(os.path.join(out, stem(r) + ".csv"), "rb").read() == env.direct(r)[3],
              "finished table of %s is whole" % stem(r))
    with open(os.path.join(out, "summary.csv"), newline="") as f:
        lines = list(csv.reader(f))[1:]
    check([l[0] for l in lines if l[1] == "ok"] == done, "summary of the finished tables")
    check(not os.path.exists(os.path.join(out, "mean.csv")), "no mean of a part")
    # The interrupt lands inside the next record's run, which is then failed
    # with a report; on a loaded machine it may land before parallel has
    # started that run, and then no record is cut off.
    cut = recs[len(done)]
    cut_off = [l[:2] for l in lines if l[1] not in ("ok", "not run")]
    check([l[0] for l in lines if l[1] == "not run"]
          == [r for r in recs if r not in done and [r, "failed"] not in cut_off]
          and all(l[4] == "interrupted by SIGINT; --resume runs them"
                  for l in lines if l[1] == "not run"),
          "the records not run are in the summary, said interrupted")
    check((cut_off == [[cut, "failed"]]
           and os.path.exists(os.path.join(out, stem(cut) + ".err")))
          or (cut_off == [] and not os.path.exists(os.path.join(out, stem(cut) + ".err"))),
          "the record cut off, if any, is failed, with a report")

    p = env.run(["--out", out] + recs)
    check(p.returncode == 2, "a second batch without --resume is refused")

    # Resumed, then killed outright (no handler runs) once its first table
    # is there: the summary written so far still gives nn and dt of the
    # tables the next run keeps.  On a loaded machine the kill may come
    # after the batch has ended; that is accepted.
    proc = subprocess.Popen([env.batch, "-j", "1", "--out", out, "--resume", "--rspec", slow]
                            + recs, env=e, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    deadline = time.time() + 30
    while time.time() < deadline and not os.path.exists(
            os.path.join(out, stem(recs[len(done)]) + ".csv")):
        time.sleep(0.05)
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass                          # the batch and its jobs had all ended
    proc.wait()
    done = [r for r in recs if os.path.exists(os.path.join(out, stem(r) + ".csv"))]
    check(proc.returncode in (-signal.SIGKILL, 0),
          "killed (%d done) or ended whole: status %d" % (len(done), proc.returncode))

    inodes = {r: os.stat(os.path.join(out, stem(r) + ".csv")).st_ino for r in done}
    p = env.run(["--out", out, "--resume"] + recs)
    check(p.returncode == 0, "--resume completes: %r" % p.stderr)
    check(all(os.stat(os.path.join(out, stem(r) + ".csv")).st_ino == i
              for r, i in inodes.items()), "--resume keeps the finished tables")
    for left in glob.glob(os.path.join(out, ".rspec-batch-*")):  # left by the kill
        shutil.rmtree(left)
    no_scratch_left(out)
    tables = [open(os.path.join(out, stem(r) + ".csv"), "rb").read() for r in recs]
    check(tables == [env.direct(r)[3] for r in recs], "every table whole after --resume")
    check(not [n for n in os.listdir(out) if n.endswith((".err", ".partial.csv"))],
          "reports of interrupted records are gone once they succeed")
    with open(os.path.join(out, "summary.csv"), newline="") as f:
        lines = list(csv.reader(f))[1:]
    check([l[:4] for l in lines] == [[r, "ok", "500", "0.00999999978"] for r in recs],
          "summary after --resume: every record, nn and dt kept")
    check(read(os.path.join(out, "mean.csv")) == expected_mean(tables), "mean after --resume")


def ssh(env):
    """--sshloginfile with a stand-in for ssh that runs each command in a
    folder of its own per host: records go there and tables come back by
    rsync, and the remote scratch folders are removed."""
    remote = os.path.join(env.tmp, "remote")
    log = os.path.join(env.tmp, "ssh.log")
    stand_in = os.path.join(env.tmp, "stand-in-ssh")
    write(stand_in, r"""#!/bin/sh
# ssh [options] host [--] command...: runs the command in $REMOTE/host.
while [ $# -gt 0 ]; do
  case $1 in -[lopiSOcemwbDEFIJLQRW]) shift 2 ;; --) shift; break ;; -*) shift ;; *) break ;; esac
done
host=$1; shift
[ "$1" = -- ] && shift
echo "$host $*" >>%s
mkdir -p %s/"$host" && cd %s/"$host" || exit 255
HOME=$PWD exec sh -c "$*"
""" % (log, remote, remote), 0o755)
    logins = os.path.join(env.tmp, "hosts")
    write(logins, "1/hostA\n1/hostB\n")
    recs = [env.record("h%d.dat" % k, rows=500, seed=20 + k) for k in range(4)]
    bad = env.text_record("h_bad.dat", "t a b c\n0 1 2 3\n1 2 x 4\n")
    out = os.path.join(env.tmp, "out")
    p = env.run(["--out", out, "--sshloginfile", logins] + recs + [bad],
                env={"PARALLEL_SSH": stand_in})
    check(p.returncode == 1, "ssh batch: status 1 for the damaged record: %r" % p.stderr)
    # A record that left no table brings nothing back for it, and no
    # transfer error reaches the user.
    check([l for l in p.stderr.splitlines() if not l.startswith("rspec-batch: ")] == [],
          "only the batch's own lines on standard error: %r" % p.stderr)
    for r in recs:
        check(os.path.exists(os.path.join(out, stem(r) + ".csv"))
              and open(os.path.join(out, stem(r) + ".csv"), "rb").read() == env.direct(r)[3],
              "table of %s came back whole" % stem(r))
    check(read(os.path.join(out, "h_bad.err")) == as_reported(env.direct(bad, 5)[2], bad, 5, out),
          "the report came back")
    check(not os.path.exists(os.path.join(out, "h_bad.partial.csv")),
          "no partial table where rspec made none")
    calls = read(log)
    check("rsync --server" in calls and "rsync --server --sender" in calls,
          "records sent and results returned by rsync")
    check("hostA" in calls and "hostB" in calls, "both hosts used")
    left = [os.path.join(d, f) for d, _, fs in os.walk(remote) for f in fs]
    check(left == [], "remote scratch folders removed: %r" % left[:5])
    no_scratch_left(out)


def terminal(env):
    """On a terminal the batch shows parallel's progress bar, and neither
    stalls on nor prints a citation notice, even for a user who never ran
    parallel before (a fresh home folder)."""
    if shutil.which("script") is None:
        print("skipped: script (util-linux) is not installed")
        return
    rec = env.record("t.dat", rows=500, seed=30)
    home = os.path.join(env.tmp, "home")
    os.mkdir(home)
    out = os.path.join(env.tmp, "out")
    cmd = " ".join(shlex.quote(x) for x in (env.batch, "--out", out, rec))
    p = subprocess.run(["script", "-qec", cmd, "/dev/null"], env=dict(
        os.environ, PATH=env.path, HOME=home), stdin=subprocess.DEVNULL,
        capture_output=True, text=True, timeout=60)
    check(p.returncode == 0, "runs on a terminal: %r" % p.stdout[-300:])
    check("100%" in p.stdout and "t.dat" in p.stdout,
          "progress bar on a terminal, naming the record: %r" % p.stdout[-300:])
    check("cite" not in p.stdout.lower(), "no citation notice: %r" % p.stdout[-300:])
    check(open(os.path.join(out, "t.csv"), "rb").read() == env.direct(rec)[3],
          "the table made on a terminal")


def fake(env, name, body):
    """A --rspec program: a shell script that reads rspec's three answers
    (record, damping, table) into $rec, $h and $tab, then runs BODY, where
    RSPEC runs the real program on them."""
    path = os.path.join(env.tmp, name)
    write(path, "#!/bin/sh\nIFS= read -r rec; read -r h; IFS= read -r tab\n"
          "RSPEC() { printf '%%s\\n' \"$rec\" \"$h\" \"$tab\" | %s; }\n%s\n"
          % (shlex.quote(env.rspec), body), 0o755)
    return path


def marked(env, name, mark, seed):
    """A good record whose header's first word is MARK (read by fakes)."""
    path = env.record(name, rows=500, seed=seed)
    lines = read(path).split("\n")
    write(path, "\n".join([mark + " " + " ".join(lines[0].split()[1:])] + lines[1:]))
    return path


def summary_of(out):
    """The summary's lines by record ({} where there is no summary)."""
    if not os.path.exists(os.path.join(out, "summary.csv")):
        return {}
    with open(os.path.join(out, "summary.csv"), newline="") as f:
        return {l["record"]: l for l in csv.DictReader(f)}


def processes_with(text):
    """Processes whose command line holds TEXT (left running by a batch)."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if text.encode() in f.read() and int(pid) != os.getpid():
                    found.append(pid)
        except (OSError, ValueError):
            pass
    return found


def records(env):
    """What a record is and what it may be called: records with no
    spectrum, garbled or non-finite tables, devices, links and loops,
    records that are the batch's own outputs, dampings across --resume,
    -j bounds."""
    good = [env.record("g%d.dat" % k, rows=600, seed=50 + k) for k in range(2)]
    header = env.text_record("header.dat", "t a b c\n")
    one = env.text_record("one.dat", "t a b c\n0 1 2 3\n")
    flat = env.text_record("flat.dat", "t a b c\n0 1 2 3\n0 1 2 3\n0 2 3 4\n")
    nan = marked(env, "nan.dat", "NAN", 60)
    garbled = marked(env, "garbled.dat", "GARBLED", 61)
    mute = marked(env, "mute.dat", "MUTE", 62)
    stars = marked(env, "stars.dat", "STARS", 63)
    prog = fake(env, "odd-rspec", r"""case $(head -c 7 "$rec") in
  NAN*) RSPEC && sed -i '5s/^\(.\{18\}\).\{8\}/\1    -nan/' "$tab" ;;
  GARBLED) RSPEC && sed -i '7s/^\(.\{18\}\).\{8\}/\1  1-2.34/' "$tab" ;;
  MUTE*) RSPEC >/dev/null ;;
  STARS*) RSPEC && sed -i '9s/^\(.\{18\}\).\{8\}/\1********/' "$tab" ;;
  *) RSPEC ;;
esac""")
    out = os.path.join(env.tmp, "out")
    recs = good + [header, one, flat, nan, garbled, mute, stars]
    p = env.run(["-j", "2", "--out", out, "--rspec", prog] + recs)
    lines = summary_of(out)
    reasons = {header: "the record has 0 samples: no spectrum",
               one: "the record has 1 sample: no spectrum",
               flat: "the sampling interval is zero: no spectrum",
               nan: "the table holds a non-finite value (-nan) at period 0.2000, acc 2",
               garbled: "the table holds '  1-2.34', not a number, at period 0.3000, acc 2",
               mute: "rspec printed no echo of the record (nn and DT)"}
    check(p.returncode == 1, "records without a spectrum fail: %d %r" % (p.returncode, p.stderr))
    for r, why in reasons.items():
        check(lines[r]["status"] == "failed" and lines[r]["report"] == why
              and read(os.path.join(out, stem(r) + ".err")) == "%s: %s\n" % (r, why)
              and not os.path.exists(os.path.join(out, stem(r) + ".csv"))
              and not os.path.exists(os.path.join(out, stem(r) + ".partial.csv")),
              "%s fails as %r: %r" % (stem(r), why, lines[r]))
    check(lines[stars]["status"] == "ok", "a table with asterisks is ok")
    tables = [env.direct(r)[3] for r in good]
    starred = open(os.path.join(out, "stars.csv"), "rb").read() \
        if os.path.exists(os.path.join(out, "stars.csv")) else b""
    check(read(os.path.join(out, "mean.csv")) == expected_mean(tables + [starred]),
          "the mean is of the tables with a spectrum only")

    # A kept table garbled since is run again under --resume, not a crash.
    g0 = os.path.join(out, stem(good[0]) + ".csv")
    text = read(g0)
    write(g0, text[:200] + "  1-2.34" + text[208:])
    p = env.run(["--out", out, "--resume", "--rspec", prog] + recs)
    check(p.returncode == 1 and read(g0) == text
          and read(os.path.join(out, "mean.csv")) == expected_mean(tables + [starred]),
          "--resume remakes a garbled kept table: %r" % p.stderr[-300:])

    # Another damping than the kept tables' is refused; nothing changes.
    os.remove(os.path.join(out, stem(good[1]) + ".csv"))
    before = {n: read(os.path.join(out, n)) for n in os.listdir(out) if n.endswith(".csv")}
    p = env.run(["--out", out, "--resume", "--damping", "0.10", "--rspec", prog] + recs)
    check(p.returncode == 2 and "made at damping 0.05, not 0.10" in p.stderr
          and g0 in p.stderr.splitlines()[-1],
          "--resume at another damping refused: %r" % p.stderr)
    check({n: read(os.path.join(out, n)) for n in os.listdir(out) if n.endswith(".csv")}
          == before, "the refusal changes nothing")
    check(summary_of(out)[good[0]].get("damping") == "0.05", "the summary holds the damping")

    # Devices, links and loops: resolved or refused per record, at once.
    raw = env.record("raw/syn1.dat", rows=500, seed=70)
    suite = os.path.join(env.tmp, "records", "suite")
    os.makedirs(suite)
    os.symlink("../raw/syn1.dat", os.path.join(suite, "a.dat"))
    os.symlink("loop2.dat", os.path.join(suite, "loop1.dat"))
    os.symlink("loop1.dat", os.path.join(suite, "loop2.dat"))
    out2 = os.path.join(env.tmp, "out2")
    p = env.run(["--out", out2, "/dev/zero", os.path.join(suite, "a.dat"),
                 os.path.join(suite, "loop1.dat")], timeout=120)
    lines = summary_of(out2)
    check(p.returncode == 1 and p.stderr.startswith(
        "rspec-batch: /dev/zero: cannot read the record: not a regular file\n"
        "rspec-batch: %s: cannot read the record: a loop of symbolic links\n"
        % os.path.join(suite, "loop1.dat")), "a device and a loop fail at once: %r" % p.stderr)
    check(open(os.path.join(out2, "a.csv"), "rb").read() == env.direct(raw)[3]
          and lines.get(os.path.join(suite, "a.dat"), {}).get("status") == "ok",
          "a relative link runs its record")

    # Records that are, or lead to, a file the batch writes: refused.
    csvs = os.path.join(env.tmp, "csvs")
    r1 = env.text_record("../csvs/quake.csv", read(good[0]))
    r2 = env.text_record("../csvs/joblog", read(good[1]))
    link = os.path.join(env.tmp, "records", "sum.dat")
    os.symlink(os.path.join(out, "summary.csv"), link)
    for args, named in (([r1], r1), (["--force", good[0], r2], r2), (["--resume", link], link)):
        d = out if named is link else csvs
        kept = {n: read(os.path.join(d, n)) for n in os.listdir(d)}
        p = env.run(["--out", d] + args)
        check(p.returncode == 2 and ("record %s is" % named) in p.stderr
              and {n: read(os.path.join(d, n)) for n in os.listdir(d)} == kept,
              "a record the batch would write refused, nothing changed: %r" % p.stderr)

    # Never more job slots than records; -j above 1024 refused.
    slots = os.path.join(env.tmp, "slots")
    # (GNU parallel is the parent of the shell that runs the program.)
    prog = fake(env, "slot-rspec", "tr '\\0' ' ' </proc/$(ps -o ppid= -p $PPID | tr -d ' ')"
                "/cmdline >>%s; echo >>%s; RSPEC" % (slots, slots))
    p = env.run(["-j", "1024", "--out", os.path.join(env.tmp, "out3"), "--rspec", prog]
                + good, timeout=120)
    words = read(slots).split("\n")[0].split()
    check(p.returncode == 0 and any(w.endswith("/parallel") for w in words[:2])
          and words[words.index("-j") + 1] in ("1", "2"),
          "-j 1024 on two records: %r %r" % (p.stderr[-200:], words[:12]))
    p = env.run(["-j", "1025", "--out", os.path.join(env.tmp, "never")] + good)
    check(p.returncode == 2 and "1024" in p.stderr
          and not os.path.exists(os.path.join(env.tmp, "never")), "-j 1025 refused")


def stops(env):
    """Batches that must stop or go on: a full output, a folder locked by
    another batch and what a killed one left, a hang-up, a record that never
    ends, endless console output, a host that cannot be reached."""
    import fcntl
    import resource
    recs = [env.record("k%d.dat" % k, rows=500, seed=80 + k) for k in range(6)]
    loud = marked(env, "loud.dat", "LOUD", 90)
    hang = marked(env, "hang.dat", "HANG", 91)
    prog = fake(env, "stop-rspec", """case $(head -c 4 "$rec") in
  LOUD) head -c 60000 /dev/zero | tr '\\\\0' x >&2; exit 1 ;;
  HANG) exec sleep 600 ;;
  YES*) exec yes ;;
  ERR*) yes >&2 ;;
  *) RSPEC ;;
esac""")

    # A report that cannot be written (a file size limit, as on a full
    # disk): one line naming it, status 2, GNU parallel and its jobs
    # stopped, every table left whole with its summary line.
    out = os.path.join(env.tmp, "full")
    order = recs[:3] + [loud] + recs[3:]
    limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (40000, 40000))  # noqa: E731
    p = env.run(["-j", "1", "--out", out, "--rspec", prog] + order, preexec_fn=limit,
                timeout=120)
    check(p.returncode == 2 and p.stderr == "rspec-batch: %s: File too large\n"
          % os.path.join(out, "loud.err"), "a full output stops the batch: %d %r"
          % (p.returncode, p.stderr))
    time.sleep(0.5)
    check(processes_with(prog) == [], "no job left running")
    lines = summary_of(out)
    tables = [r for r in recs if os.path.exists(os.path.join(out, stem(r) + ".csv"))]
    check(len(tables) >= 3 and all(
        open(os.path.join(out, stem(r) + ".csv"), "rb").read() == env.direct(r)[3]
        and lines.get(r, {}).get("status") == "ok" for r in tables),
        "every table whole with its line: %d tables" % len(tables))
    check(sorted(os.listdir(out)) == sorted(
        [".rspec-batch.lock", "joblog", "summary.csv"] + [stem(r) + ".csv" for r in tables]),
        "nothing else left: %r" % sorted(os.listdir(out)))

    # A folder another batch holds is refused before anything is cleared;
    # once free, --resume clears what a killed batch left.
    os.makedirs(os.path.join(out, ".rspec-batch-x1y2"))
    write(os.path.join(out, "k0.err.tmp4242"), "half a report")
    held = os.open(os.path.join(out, ".rspec-batch.lock"), os.O_RDWR | os.O_CREAT)
    fcntl.flock(held, fcntl.LOCK_EX)
    p = env.run(["--out", out, "--resume", "--rspec", prog] + recs)
    check(p.returncode == 2 and os.path.join(out, ".rspec-batch.lock") in p.stderr
          and os.path.exists(os.path.join(out, ".rspec-batch-x1y2")),
          "a locked folder refused, nothing cleared: %r" % p.stderr)
    os.close(held)
    p = env.run(["--out", out, "--resume", "--rspec", prog] + recs)
    check(p.returncode == 0 and not os.path.exists(os.path.join(out, ".rspec-batch-x1y2"))
          and not os.path.exists(os.path.join(out, "k0.err.tmp4242")),
          "--resume clears a killed batch's leftovers: %r" % p.stderr)

    # A read-only output folder: one line, status 2 (as another user where
    # the tests run as root).
    ro = os.path.join(env.tmp, "ro")
    os.makedirs(ro)
    os.chmod(ro, 0o555)
    os.chmod(env.tmp, 0o755)
    cmd = ["--out", ro, recs[0]]
    if os.geteuid() == 0:
        if shutil.which("setpriv") is None:
            print("skipped: the read-only folder case (setpriv is missing)")
            cmd = None
        else:
            # The tools and the program copied where that user can read them.
            home = os.path.join(env.tmp, "nobody")
            tools = os.path.join(home, "tools")
            shutil.copytree(os.path.dirname(env.batch), tools,
                            ignore=shutil.ignore_patterns("__pycache__"))
            shutil.copy(env.rspec, home)
            for d, _, _ in os.walk(home):
                os.chmod(d, 0o755)
            os.chown(home, 65534, 65534)
            e = dict(os.environ, PATH=home + os.pathsep + os.environ["PATH"], HOME=home)
            p = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                os.path.join(tools, os.path.basename(env.batch))] + cmd, env=e,
                               capture_output=True, text=True, stdin=subprocess.DEVNULL)
    else:
        p = env.run(cmd)
    if cmd:
        check(p.returncode == 2 and p.stderr == "rspec-batch: %s: Permission denied\n"
              % os.path.join(ro, ".rspec-batch.lock"), "a read-only folder: %r" % p.stderr)

    # A hang-up stops the batch as SIGTERM does.
    slow = fake(env, "slow-rspec", "sleep 0.4; RSPEC")
    out = os.path.join(env.tmp, "hup")
    proc = subprocess.Popen([env.batch, "-j", "1", "--out", out, "--rspec", slow] + recs,
                            env=dict(os.environ, PATH=env.path), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            start_new_session=True, text=True)
    deadline = time.time() + 30
    while time.time() < deadline and not os.path.exists(os.path.join(out, "k1.csv")):
        time.sleep(0.05)
    os.killpg(proc.pid, signal.SIGHUP)
    _, err = proc.communicate(timeout=60)
    time.sleep(0.5)
    check(proc.returncode == 129 and processes_with(slow) == [],
          "a hang-up ends the batch and its jobs: %d %r" % (proc.returncode, err[-300:]))
    no_scratch_left(out)
    lines = summary_of(out)
    not_run = [r for r in recs if lines.get(r, {}).get("status") == "not run"]
    check(not_run == recs[len(recs) - len(not_run):]
          and all(l["report"] == "interrupted by SIGHUP; --resume runs them"
                  for l in lines.values() if l["status"] == "not run")
          and "not run" in [l["status"] for l in lines.values()],
          "records not run are in the summary, interrupted: %r" % lines)

    # A record that never ends fails at --timeout; the others go on.
    out = os.path.join(env.tmp, "slow")
    p = env.run(["--timeout", "3", "--out", out, "--rspec", prog, hang] + recs[:2], timeout=120)
    lines = summary_of(out)
    check(p.returncode == 1 and lines.get(hang, {}).get("report") == "timed out after 3 s"
          and [lines.get(r, {}).get("status") for r in recs[:2]] == ["ok", "ok"]
          and all(l.startswith("rspec-batch: ") for l in p.stderr.splitlines()),
          "a record past --timeout fails, the others go on: %r" % p.stderr)

    # Endless console output is cut at 64 KB and fails the record, and the
    # batch ends (everything it started is killed if it does not).
    yes = marked(env, "yes.dat", "YES", 92)
    errs = marked(env, "errs.dat", "ERRS", 93)
    out = os.path.join(env.tmp, "endless")
    proc = subprocess.Popen([env.batch, "--out", out, "--rspec", prog, yes, errs, recs[0]],
                            env=dict(os.environ, PATH=env.path), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        err = proc.communicate(timeout=60)[1]
    except subprocess.TimeoutExpired:
        for pid in processes_with(env.tmp):
            os.kill(int(pid), signal.SIGKILL)
        err = "(killed after 60 s)"
    lines = summary_of(out)
    check(proc.returncode == 1 and lines.get(yes, {}).get("report")
          == "its standard output was cut at 64 KB (the program wrote more)"
          and os.path.getsize(os.path.join(out, "errs.err")) < 66000
          and read(os.path.join(out, "errs.err")).endswith(
              "(its standard error was cut at 64 KB)\n")
          and lines.get(recs[0], {}).get("status") == "ok",
          "console output cut at 64 KB: %r %r" % (lines.get(yes), err))

    # A host that cannot be reached is left out at the start and named.
    stand_in = os.path.join(env.tmp, "ssh-stand-in")
    remote = os.path.join(env.tmp, "remote")
    write(stand_in, r"""#!/bin/sh
while [ $# -gt 0 ]; do
  case $1 in -[lopiSOcemwbDEFIJLQRW]) shift 2 ;; --) shift; break ;; -*) shift ;; *) break ;; esac
done
host=$1; shift
[ "$1" = -- ] && shift
[ "$host" = dead ] && { echo "ssh: connect to host dead: No route to host" >&2; exit 255; }
mkdir -p %s/"$host" && cd %s/"$host" || exit 255
HOME=$PWD exec sh -c "$*"
""" % (remote, remote), 0o755)
    hosts = os.path.join(env.tmp, "hosts")
    write(hosts, "1/good\n1/dead\n")
    out = os.path.join(env.tmp, "ssh")
    p = env.run(["--out", "ssh", "--sshloginfile", hosts] + recs[:3],  # a relative DIR
                env={"PARALLEL_SSH": stand_in}, timeout=120, cwd=env.tmp)
    check(p.returncode == 0 and "cannot be reached, left out: dead" in p.stderr
          and all(l["status"] == "ok" for l in summary_of(out).values()),
          "a dead host left out and named: %r" % p.stderr)
    write(hosts, "1/dead\n")
    p = env.run(["--out", os.path.join(env.tmp, "ssh2"), "--sshloginfile", hosts] + recs[:1],
                env={"PARALLEL_SSH": stand_in}, timeout=120)
    check(p.returncode == 2 and "no host in %s can be reached: dead" % hosts in p.stderr,
          "no host to run on: %r" % p.stderr)


def rotd(env):
    """--rotd: rspec-rotd's tables beside each table, the summary's RotD
    columns from them, the suite's means against a separate computation,
    --resume running only what is missing, and the refusals (units,
    damping, names) that write nothing."""
    import math
    import statistics
    rotd_real = os.path.join(os.path.dirname(env.rspec), "rspec-rotd")
    if not os.access(rotd_real, os.X_OK):
        print("skipped: rspec-rotd was not built (FFTW3 missing)")
        sys.exit(77)
    recs = [env.record("q%d.dat" % k, rows=700, seed=100 + k) for k in range(3)]
    # A record without a vertical: its v values are 0, so the log mean
    # leaves those cells empty.
    flat = env.record("q3.dat", rows=700, seed=103)
    lines = read(flat).split("\n")
    write(flat, "\n".join([lines[0]] + [" ".join(l.split()[:3] + ["0"]) if l else l
                                        for l in lines[1:]]))
    recs.append(flat)
    # A folder holding rspec and rspec-rotd that log each run: the batch
    # takes the rspec-rotd beside its --rspec program.
    bin_ = os.path.join(env.tmp, "bin")
    calls = os.path.join(env.tmp, "calls")
    write(os.path.join(bin_, "rspec"), "#!/bin/sh\necho rspec >>%s\nexec %s\n"
          % (calls, env.rspec), 0o755)
    write(os.path.join(bin_, "rspec-rotd"), "#!/bin/sh\necho \"rotd $*\" >>%s\n"
          "case $(head -c 4 \"$(eval echo \\${$#})\") in FAIL) echo 'rspec-rotd: broken' >&2;"
          " exit 1;; NANS) %s \"$@\" || exit 1; while [ \"$1\" != -o ]; do shift; done;"
          " sed -i '2s/,[^,]*$/,nan/' \"$2\"; exit 0;; esac\nexec %s \"$@\"\n"
          % (calls, rotd_real, rotd_real), 0o755)
    out = os.path.join(env.tmp, "out")
    args = ["--rotd", "--rotd-damping", "0.05,0.1", "--periods", "0,0.1,0.2,0.5,1,2",
            "--out", out, "--rspec", os.path.join(bin_, "rspec")]
    p = env.run(args + recs)
    check(p.returncode == 0, "a batch with --rotd: %r" % p.stderr)
    check(read(calls).count("rspec\n") == 4 and read(calls).count("rotd --damping 0.05,0.1 "
                                                                 "--periods 0,0.1,0.2,0.5,1,2 ") == 4,
        "rspec-rotd beside the program, with --rotd-damping and --periods: %r" % read(calls)[:300])
    tables = []
    for r in recs:
        d = tempfile.mkdtemp(dir=env.tmp)
        subprocess.run([rotd_real, "-o", os.path.join(d, "t.csv"), "--measures",
                        os.path.join(d, "m.csv"), "--damping", "0.05,0.1", "--periods",
                        "0,0.1,0.2,0.5,1,2", r], check=True)
        for ext, name in ((".rotd.csv", "t.csv"), (".measures.csv", "m.csv")):
            check(read(os.path.join(out, stem(r) + ext)) == read(os.path.join(d, name)),
                  "%s%s as rspec-rotd writes it" % (stem(r), ext))
        tables.append([l.split(",") for l in read(os.path.join(d, "t.csv")).splitlines()])
        m = {l.split(",")[0]: l.split(",") for l in read(os.path.join(d, "m.csv")).splitlines()}
        t = {(row[0], row[1]): row for row in tables[-1][1:]}
        want = [m["rotd50"][1], m["rotd50"][2], m["h1"][4], m["h2"][4], m["h1"][6], m["h2"][6],
                t[("0.05", "0.2")][7], t[("0.05", "0.2")][8], t[("0.05", "1")][7],
                t[("0.05", "1")][8]]
        line = summary_of(out)[r]
        check([line[c] for c in ("pga_rotd50", "pgv_rotd50", "arias_h1", "arias_h2",
                                 "d5_95_h1", "d5_95_h2", "psa_rotd50_0.2s", "psa_rotd100_0.2s",
                                 "psa_rotd50_1s", "psa_rotd100_1s")] == want,
              "the summary's RotD columns of %s" % stem(r))
    header = tables[0][0]
    mean = [l.split(",") for l in read(os.path.join(out, "mean.rotd.csv")).splitlines()]
    logm = [l.split(",") for l in read(os.path.join(out, "logmean.rotd.csv")).splitlines()]
    check(mean[0] == header and logm[0] == header[:2] + [
        x for n in header[2:] for x in (n, "sigma_ln_" + n)], "the means' headers")
    def shortest(x):                  # 250, not 250.0
        return repr(x)[:-2] if repr(x).endswith(".0") else repr(x)

    good_mean = good_log = len(mean) == len(tables[0]) == len(logm)
    empty = 0
    for i in range(1, min(len(tables[0]), len(mean), len(logm))):
        good_mean &= mean[i][:2] == tables[0][i][:2] == logm[i][:2]
        for c in range(2, len(header)):
            v = [float(t[i][c]) for t in tables]
            good_mean &= mean[i][c] == shortest(statistics.fmean(v))
            g, sd = logm[i][2 * c - 2], logm[i][2 * c - 1]
            if min(v) <= 0:
                empty += 1
                good_log &= g == sd == ""
            else:
                logs = [math.log(x) for x in v]
                good_log &= math.isclose(float(g), statistics.geometric_mean(v), rel_tol=1e-13) \
                    and math.isclose(float(sd), statistics.stdev(logs), rel_tol=1e-9, abs_tol=1e-15)
    check(good_mean, "mean.rotd.csv: the arithmetic mean of each cell, shortest text")
    check(good_log and empty >= 12, "logmean.rotd.csv: geometric mean and sigma_ln, "
          "empty where a value is 0 (%d such cells)" % empty)

    # --resume runs what is missing: only rspec-rotd for a lost RotD table,
    # only rspec for a lost table.
    before = read(os.path.join(out, "mean.rotd.csv"))
    os.remove(os.path.join(out, "q1.rotd.csv"))
    os.remove(os.path.join(out, "q2.csv"))
    kept = os.stat(os.path.join(out, "q0.csv")).st_ino
    os.remove(calls)
    p = env.run(args[:-2] + ["--resume", "--rspec", os.path.join(bin_, "rspec")] + recs)
    c = read(calls).splitlines()
    check(p.returncode == 0 and c.count("rspec") == 1 and len(c) == 2
          and c[[x[:4] for x in c].index("rotd")].endswith("000002r.dat"),
          "--resume ran rspec for one record and rspec-rotd for another: %r %r" % (c, p.stderr))
    check(read(os.path.join(out, "mean.rotd.csv")) == before
          and os.stat(os.path.join(out, "q0.csv")).st_ino == kept
          and os.path.exists(os.path.join(out, "q1.rotd.csv"))
          and os.path.exists(os.path.join(out, "q2.csv")), "the resumed suite is whole again")

    # A record is ok only when both programs succeeded; rspec's table stays.
    bad = marked(env, "fail.dat", "FAIL", 104)
    out2 = os.path.join(env.tmp, "out2")
    p = env.run(args[:-4] + ["--out", out2, "--rspec", os.path.join(bin_, "rspec"), bad, recs[0]])
    line = summary_of(out2).get(bad, {})
    check(p.returncode == 1 and line.get("status") == "failed"
          and line.get("report") == "rspec-rotd: broken"
          and os.path.exists(os.path.join(out2, "fail.csv"))
          and not os.path.exists(os.path.join(out2, "fail.rotd.csv"))
          and read(os.path.join(out2, "fail.err")) == bad + ": rspec-rotd: broken\n"
          and read(os.path.join(out2, "mean.rotd.csv")) == read(os.path.join(out2, "q0.rotd.csv"))
          and read(os.path.join(out2, "mean.csv")) == read(os.path.join(out2, "q0.csv")),
          "a record whose rspec-rotd failed: %r %r" % (line, p.stderr))
    # A RotD table with a value that is not finite: that record's failure.
    nans = marked(env, "nans.dat", "NANS", 105)
    out4 = os.path.join(env.tmp, "out4")
    p = env.run(args[:-4] + ["--out", out4, "--rspec", os.path.join(bin_, "rspec"), nans, recs[0]])
    line = summary_of(out4).get(nans, {})
    check(p.returncode == 1 and line.get("status") == "failed"
          and "not finite" in line.get("report", "")
          and read(os.path.join(out4, "mean.rotd.csv")) == read(os.path.join(out4, "q0.rotd.csv")),
          "a RotD table holding nan fails its record: %r %r" % (line, p.stderr))

    # Refusals that write nothing: mixed units, dampings out of range,
    # names the batch uses.
    in_g = env.text_record("ing.dat", read(recs[0]).replace("(gal)", "(g)"))
    never = os.path.join(env.tmp, "never")
    for extra, words in (([in_g, recs[1]], ["ing.dat in g", "q1.dat in gal", "rspec-import --unit"]),
                         (["--damping", "5", recs[0]], ["a fraction of critical: 0.05 for 5 %"]),
                         (["--rotd", "--rotd-damping", "0.05,1", recs[0]], ["0.05 for 5 %"]),
                         (["--rotd", env.text_record("x.rotd.dat", read(recs[0]))], ["x.rotd"]),
                         ([env.text_record("mean.rotd.dat", read(recs[0]))], ["mean.rotd.csv"])):
        p = env.run(["--out", never] + extra)
        check(p.returncode == 2 and all(w in p.stderr for w in words)
              and not os.path.exists(never), "refused, nothing written: %r" % p.stderr)
    # A record naming no unit beside ones that do: a note, and it runs.
    none = env.text_record("nounit.dat", "t a b c\n" + read(recs[0]).split("\n", 1)[1])
    p = env.run(["--out", os.path.join(env.tmp, "out3"), none, recs[0]])
    check(p.returncode == 0 and "note: 1 record names no unit (%s)" % none in p.stderr,
          "a note for a record naming no unit: %r" % p.stderr)


GROUPS = ("suite", "refusals", "resume", "ssh", "terminal", "records", "stops", "rotd")


def main(argv):
    if len(argv) != 5 or argv[1] not in GROUPS:
        print(__doc__)
        return 2
    for tool, package in (("parallel", "parallel"), ("rsync", "rsync")):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed (Debian package %s; "
                  "tools/install-deps installs it)" % (tool, package))
            return 77
    env = Env(*argv[2:])
    try:
        globals()[argv[1]](env)
    finally:
        shutil.rmtree(env.tmp, ignore_errors=True)
    print("%s: %s" % (argv[1], "%d failed" % len(failures) if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
