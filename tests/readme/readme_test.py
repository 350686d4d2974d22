#!/usr/bin/env python3
"""The README's commands, run as written and in order, in a fresh copy of
the tree (the files git knows, and ../shared beside it where the project
has one), so that the README cannot drift from the programs.

A command is a line of an indented block (a backslash at its end joins the
next line).  Left out: the command that runs the tests (it would run this
test again), the long fuzz runs, and nothing else.  The install runs with
HOME in a temporary folder, so that ~/.local is a temporary prefix.  Each
command must end with status 0, or with one of the statuses the table below
allows it (a finding the README describes).

usage: readme_test.py SOURCE_DIR
Exit 77 (skipped) where git, GNU parallel or gnuplot is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# Commands left out, by a pattern of their text, and why.
LEFT_OUT = (
    (re.compile(r"\bctest\b"), "the test command itself"),
    (re.compile(r"fuzz"), "a long fuzz run"),
)
# Statuses besides 0 that a command may end with.
ALLOWED = (
    # spectrum-ratio's status 1 is its finding: a ratio below the fraction.
    (re.compile(r"^tools/spectrum-ratio .*--fraction"), (1,)),
)


def commands(readme):
    """The README's shell commands, in order: the lines of its indented
    blocks (four spaces, after a blank line, outside fenced blocks; a list
    item's continuation lines are not a block)."""
    out, block, fenced, blank = [], None, False, True
    for line in readme.split("\n"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            block, blank = None, False
            continue
        if fenced:
            continue
        if line.startswith("    ") and (blank or block is not None):
            block = [] if block is None else block
            text = line[4:]
            if out and block and out[-1].endswith("\\"):
                out[-1] = out[-1][:-1].rstrip() + " " + text.strip()
            else:
                out.append(text.rstrip())
                block.append(text)
        elif line.strip() == "":
            blank = True
            continue
        else:
            block = None
        blank = False
    return [c for c in out if c.strip()]


def fresh_copy(source, into):
    """The files git knows of SOURCE, copied into INTO/NAME; ../shared as a
    link beside it where SOURCE has one."""
    files = subprocess.run(["git", "ls-files", "-z"], cwd=source, capture_output=True,
                           check=True).stdout.decode().split("\0")
    tree = os.path.join(into, os.path.basename(os.path.abspath(source)))
    for name in filter(None, files):
        src = os.path.join(source, name)
        if not os.path.lexists(src):
            continue                      # removed in the work tree
        dst = os.path.join(tree, name)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst, follow_symlinks=False)
    shared = os.path.join(os.path.dirname(os.path.abspath(source)), "shared")
    if os.path.isdir(shared):
        os.symlink(shared, os.path.join(into, "shared"))
    return tree


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    for need, package in (("git", "git"), ("parallel", "parallel"), ("gnuplot", "gnuplot-nox")):
        if shutil.which(need) is None:
            print("skipped: %s is not installed (Debian package %s; tools/install-deps "
                  "installs it)" % (need, package))
            return 77
    source = argv[1]
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        todo = commands(f.read())
    work = tempfile.mkdtemp(prefix="readme-test-")
    passed, failed = 0, []
    try:
        tree = fresh_copy(source, work)
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home)
        for n, command in enumerate(todo, start=1):
            why = next((w for p, w in LEFT_OUT if p.search(command)), None)
            if why:
                print("[%d] left out (%s): %s" % (n, why, command), flush=True)
                continue
            print("[%d] %s" % (n, command), flush=True)
            done = subprocess.run(["bash", "-c", command], cwd=tree, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, errors="replace")
            allowed = next((s for p, s in ALLOWED if p.search(command)), ())
            if done.returncode == 0 or done.returncode in allowed:
                passed += 1
            else:
                failed.append(command)
                tail = "\n".join(done.stdout.rstrip("\n").split("\n")[-15:])
                print("FAIL: status %d\n%s" % (done.returncode, tail), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for command in failed:
        print("failed: %s" % command)
    print("readme: %d passed, %d failed" % (passed, len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
