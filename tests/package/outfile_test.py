#!/usr/bin/env python3
"""The Python writer (rspec_tools.outfile): what it replaces and refuses,
that a failed output leaves nothing, and the same with unnamed files refused
(the named fallback), including a signal while the named file exists.

usage: outfile_test.py PATH/TO/tools
"""

import errno
import os
import resource
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest
from unittest import mock

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../tools")
sys.path.insert(0, TOOLS)

from rspec_tools import cli, outfile  # noqa: E402


def refuse_unnamed(folder):
    raise OSError(errno.EOPNOTSUPP, os.strerror(errno.EOPNOTSUPP))


class Writer(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="outfile-test-")
        self.d = self.dir.name
        self.umask = os.umask(0o022)

    def tearDown(self):
        os.umask(self.umask)
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.d, name)

    def make(self, name, kind):
        """NAME in the folder as KIND; the path."""
        p = self.path(name)
        if kind == "file":
            with open(p, "w") as f:
                f.write("old\n")
            os.chmod(p, 0o640)
        elif kind == "link":
            self.make("real", "file")
            os.symlink("real", p)
        elif kind == "fifo":
            os.mkfifo(p)
        elif kind == "folder":
            os.mkdir(p)
        elif kind == "dangling":
            os.symlink("nowhere", p)
        elif kind == "link-folder":
            os.mkdir(self.path("sub"))
            os.symlink("sub", p)
        return p

    def leftovers(self):
        return sorted(n for n in os.listdir(self.d) if n.startswith(".rspec-"))

    def cases(self):
        # (what exists at the name, force, expected: "new" written, "replaced"
        # (the link's file, for a link), or part of the refusal)
        return [
            ("none", False, "new"),
            ("file", False, "exists (--force replaces it)"),
            ("file", True, "replaced"),
            ("link", False, "exists (--force replaces it)"),
            ("link", True, "replaced"),
            ("fifo", True, "a FIFO (--force replaces only a regular file"),
            ("folder", True, "a folder (--force replaces only"),
            ("dangling", True, "a symbolic link that leads nowhere"),
            ("link-folder", True, "a symbolic link to a folder"),
            ("device", True, "a character device"),
        ]

    def run_table(self):
        for n, (kind, force, want) in enumerate(self.cases()):
            with self.subTest(kind=kind, force=force):
                name = "/dev/null" if kind == "device" else self.make("out%d" % n, kind)
                before = os.lstat(name) if os.path.lexists(name) else None
                try:
                    outfile.check(name, force)
                    outfile.place(name, "new\n", force)
                    got = None
                except cli.Usage as e:
                    got = str(e)
                if want in ("new", "replaced"):
                    self.assertIsNone(got)
                    with open(name) as f:
                        self.assertEqual(f.read(), "new\n")
                    st = os.stat(name)
                    self.assertEqual(st.st_mode & 0o777, 0o644 if want == "new" else 0o640)
                    if kind == "link":
                        self.assertTrue(os.path.islink(name))
                        self.assertEqual(os.readlink(name), "real")
                else:
                    self.assertIsNotNone(got)
                    self.assertIn(want, got)
                    self.assertTrue(got.startswith(name + ": "), got)
                    after = os.lstat(name)
                    self.assertEqual((before.st_ino, before.st_mode, before.st_size),
                                     (after.st_ino, after.st_mode, after.st_size))
        self.assertEqual(self.leftovers(), [])

    def test_what_is_replaced_and_refused(self):
        self.run_table()

    def test_the_same_with_unnamed_files_refused(self):
        with mock.patch.object(outfile, "_open_unnamed", refuse_unnamed):
            self.run_table()

    def test_an_output_that_is_an_input(self):
        table = self.make("table.csv", "file")
        os.symlink("table.csv", self.path("alias"))
        for name in (table, self.path("alias"), os.path.join(self.d, ".", "table.csv")):
            for force in (False, True):
                with self.assertRaisesRegex(cli.Usage, "is the input .*table.csv"):
                    outfile.place(name, "new\n", force, inputs=["other", table])
        with open(table) as f:
            self.assertEqual(f.read(), "old\n")

    def test_nothing_left_on_failure(self):
        # A writer that fails, a write past the file size limit (EFBIG), and
        # a text block ended by an exception; with an existing file kept.
        def failing(f):
            f.write(b"half")
            raise ValueError("stop")

        limit = resource.getrlimit(resource.RLIMIT_FSIZE)
        for unnamed in (True, False):
            patch = mock.patch.object(outfile, "_open_unnamed",
                                      outfile._open_unnamed if unnamed else refuse_unnamed)
            with self.subTest(unnamed=unnamed), patch:
                kept = self.make("kept", "file")
                with self.assertRaises(ValueError):
                    outfile.place(self.path("new"), failing)
                with self.assertRaises(ValueError):
                    outfile.place(kept, failing, True)
                resource.setrlimit(resource.RLIMIT_FSIZE, (4096, limit[1]))
                try:
                    with self.assertRaisesRegex(cli.OutputError, r"cannot write .*new: File too large"):
                        outfile.place(self.path("new"), b"x" * 10000)
                    with self.assertRaisesRegex(cli.OutputError, "File too large"):
                        with outfile.pending(kept, True, text=True) as f:
                            f.write("y" * 10000)
                finally:
                    resource.setrlimit(resource.RLIMIT_FSIZE, limit)
                with self.assertRaises(KeyError):
                    with outfile.pending(self.path("new"), text=True) as f:
                        f.write("z")
                        raise KeyError("stop")
                self.assertFalse(os.path.lexists(self.path("new")))
                with open(kept) as f:
                    self.assertEqual(f.read(), "old\n")
                self.assertEqual(self.leftovers(), [])

    def test_a_signal_removes_the_named_temporary_file(self):
        # The fallback's named file exists while the output is built: SIGTERM
        # and SIGHUP remove it and end the process as the signal would.
        script = textwrap.dedent("""
            import errno, os, sys, time
            sys.path.insert(0, sys.argv[1])
            from rspec_tools import outfile
            def refuse(folder):
                raise OSError(errno.EOPNOTSUPP, "refused")
            outfile._open_unnamed = refuse
            with outfile.pending(sys.argv[2]) as f:
                f.write(b"part")
                f.flush()
                print("ready", flush=True)
                time.sleep(30)
        """)
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig):
                child = subprocess.Popen([sys.executable, "-c", script, TOOLS, self.path("out")],
                                         stdout=subprocess.PIPE, text=True)
                self.assertEqual(child.stdout.readline(), "ready\n")
                self.assertEqual(len(self.leftovers()), 1)
                child.send_signal(sig)
                self.assertEqual(child.wait(10), -sig)
                child.stdout.close()
                self.assertEqual(self.leftovers(), [])
                self.assertFalse(os.path.lexists(self.path("out")))


if __name__ == "__main__":
    unittest.main()
