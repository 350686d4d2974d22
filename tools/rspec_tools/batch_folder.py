"""What rspec-batch may do in its output folder: its own names there, the
records it must never touch, the lock that keeps one batch at a time, and
what a killed batch left behind."""

import fcntl
import os
import re
import shutil
import stat

from . import cli

# Held (flock) for the whole batch: one batch at a time in a folder.
LOCK = ".rspec-batch.lock"
SCRATCH_PREFIX = ".rspec-batch-"
# What an earlier batch on the folder may have left when it was killed:
# its scratch folders and the temporary names of its reports and summary.
LEFTOVER = re.compile(r"^(%s.*|.+\.(err|csv)\.tmp\d+)$" % re.escape(SCRATCH_PREFIX))


def remove(path):
    """Remove a file that may not be there."""
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def clash(a, records, names):
    """The batch never writes over, renames over or removes a record: a
    record that is (or is a link to) one of the names it uses in DIR is
    refused before anything runs."""
    out = os.path.realpath(a.out)
    taken = {}
    for n in names:
        try:
            st = os.stat(os.path.join(a.out, n))
            taken[(st.st_dev, st.st_ino)] = n
        except OSError:
            pass
    for r in records:
        real = os.path.realpath(r.path)
        folder, base = os.path.split(real)
        name = None
        if folder == out and (base in names or LEFTOVER.match(base)):
            name = base
        else:
            try:
                st = os.stat(r.path)
                name = taken.get((st.st_dev, st.st_ino))
            except OSError:
                pass
        if name is not None:
            raise cli.Usage("record %s is %s, a file the batch writes in %s: move the "
                            "record out of the folder or choose another --out"
                            % (r.path, os.path.join(a.out, name), a.out))


def not_files(a, names):
    """The batch renames its files into DIR: a name there that holds
    anything but a regular file (a folder, a device, a FIFO, a symbolic
    link) is refused, with or without --force."""
    for n in names:
        path = os.path.join(a.out, n)
        try:
            st = os.lstat(path)
        except OSError:
            continue
        if not stat.S_ISREG(st.st_mode):
            kind = "a symbolic link" if stat.S_ISLNK(st.st_mode) else \
                "a folder" if stat.S_ISDIR(st.st_mode) else "not a regular file"
            raise cli.Usage("%s: %s (the batch replaces only regular files in %s)"
                            % (path, kind, a.out))


def lock(out):
    """Take the folder's lock for the whole batch (it goes with the
    process), or refuse: another batch is running there."""
    path = os.path.join(out, LOCK)
    try:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
    except OSError as e:
        if e.filename is None:
            e.filename = path
        raise
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        os.close(fd)
        raise cli.Usage("%s: another batch is running in %s (it holds this lock)"
                        % (path, out))
    return fd


def clear_leftovers(out, records):
    """Remove what an earlier batch on the folder left when it was killed:
    its scratch folders and temporary names (never a record)."""
    given = {os.path.realpath(r.path) for r in records}
    for name in os.listdir(out):
        path = os.path.join(out, name)
        if not LEFTOVER.match(name) or os.path.realpath(path) in given:
            continue
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, ignore_errors=True)
        else:
            remove(path)
