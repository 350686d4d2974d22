"""A named file a tool writes reaches its name whole or not at all.

The output is built unnamed (O_TMPFILE in the folder it goes to) and linked
to its name only when complete, so nothing but a whole new file can appear
there; replacing a file links it to a short temporary name (.rspec-XXXXXX)
and renames that over the file.  Where the filesystem refuses unnamed
files, a named temporary file beside the output takes their place, and
SIGTERM, SIGHUP and SIGINT (and SIGXFSZ, where it is not ignored) remove it
before the process ends; SIGKILL cannot be caught.

What may be replaced: only a regular file, and with `force`.  Where the name
is a symbolic link to a regular file, that file is replaced and the link
kept.  Any other existing name (a device, a FIFO, a folder, a socket, a link
that leads nowhere or to anything but a regular file) is refused, with or
without `force`, and so is a name that is one of the tool's inputs (the same
file by device and inode).  A new file gets the mode 0666 less the umask; a
replaced file keeps its permission bits.

    check(name, force, inputs=())      refuse before the work
    place(name, data, force, inputs=())  bytes, str (UTF-8), or a function of a file
    with pending(name, force, inputs=(), text=False) as f: ...
        committed when the block ends normally, discarded on an exception

Refusals raise cli.Usage, the system's errors cli.OutputError, both with
the one line "NAME: reason" (status 2)."""

import errno
import io
import os
import secrets
import signal
import stat
import string

from . import cli

ONLY_REGULAR = " (--force replaces only a regular file or a link to one)"
_UNNAMED_REFUSED = (errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL)
_ENDING = tuple(getattr(signal, s) for s in ("SIGTERM", "SIGHUP", "SIGINT", "SIGXFSZ")
                if hasattr(signal, s))
_LETTERS = string.ascii_letters + string.digits


def _kind(mode):
    if stat.S_ISDIR(mode):
        return "a folder"
    if stat.S_ISCHR(mode):
        return "a character device"
    if stat.S_ISBLK(mode):
        return "a block device"
    if stat.S_ISFIFO(mode):
        return "a FIFO"
    if stat.S_ISSOCK(mode):
        return "a socket"
    return "not a regular file"


def _failed(name, e):
    return cli.OutputError("cannot write %s: %s" % (name, e.strerror or e))


class _Where:
    """Where a name is written: `target` is the name itself or the regular
    file a link leads to; `replace` when it exists, with its bits in `mode`."""

    def __init__(self, target, replace=False, mode=0):
        self.target, self.replace, self.mode = target, replace, mode


def _resolve(name, force):
    try:
        st = os.lstat(name)
    except FileNotFoundError:
        return _Where(name)
    except OSError as e:
        raise _failed(name, e)
    target = name
    if stat.S_ISLNK(st.st_mode):
        try:
            st = os.stat(name)
        except FileNotFoundError:
            raise cli.Usage("%s: a symbolic link that leads nowhere%s" % (name, ONLY_REGULAR))
        except OSError as e:
            raise _failed(name, e)
        if not stat.S_ISREG(st.st_mode):
            raise cli.Usage("%s: a symbolic link to %s%s" % (name, _kind(st.st_mode), ONLY_REGULAR))
        target = os.path.realpath(name)
    elif not stat.S_ISREG(st.st_mode):
        raise cli.Usage("%s: %s%s" % (name, _kind(st.st_mode), ONLY_REGULAR))
    if not force:
        raise cli.Usage("%s: exists (--force replaces it)" % name)
    return _Where(target, True, stat.S_IMODE(st.st_mode))


def _check_inputs(name, inputs):
    try:
        out = os.stat(name)
    except OSError:
        return
    for path in inputs:
        if path is None or path == "-":
            continue
        try:
            st = os.stat(path)
        except OSError:
            continue
        if (st.st_dev, st.st_ino) == (out.st_dev, out.st_ino):
            raise cli.Usage("%s: is the input %s (a tool never writes over what it reads)"
                            % (name, path))


def check(name, force=False, inputs=()):
    """Refuse NAME as place() would before anything is written: an existing
    name without force, a name that is not a regular file or a link to one,
    a name that is one of INPUTS."""
    _check_inputs(name, inputs)
    _resolve(name, force)


# The temporary names to remove when an ending signal comes: this module's
# one piece of process-wide state.  A name is held from just before it is
# made until just after it is gone (renamed or unlinked).
_held = set()
_saved = {}


def _on_signal(signum, frame):
    for path in list(_held):
        try:
            os.unlink(path)
        except OSError:
            pass
    _held.clear()
    signal.signal(signum, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [signum])
    os.kill(os.getpid(), signum)


def _hold(path):
    if not _held:
        for s in _ENDING:
            old = signal.getsignal(s)
            if old is not signal.SIG_IGN:
                _saved[s] = old
                signal.signal(s, _on_signal)
    _held.add(path)


def _release(path):
    _held.discard(path)
    if not _held:
        for s, old in _saved.items():
            signal.signal(s, old if old is not None else signal.SIG_DFL)
        _saved.clear()


class _Blocked:
    """The ending signals held back, so that a name is never made or gone
    unseen by the handler."""

    def __enter__(self):
        self.old = signal.pthread_sigmask(signal.SIG_BLOCK, _ENDING)

    def __exit__(self, *exc):
        signal.pthread_sigmask(signal.SIG_SETMASK, self.old)


def _temp_name(folder):
    return os.path.join(folder, ".rspec-" + "".join(secrets.choice(_LETTERS) for _ in range(6)))


def _make_temp(folder, make):
    """A new temporary name in FOLDER made by MAKE(path) (which raises
    FileExistsError to try another), held for removal on a signal."""
    for _ in range(100):
        temp = _temp_name(folder)
        with _Blocked():
            _hold(temp)
            try:
                result = make(temp)
            except FileExistsError:
                _release(temp)
                continue
            except BaseException:
                _release(temp)
                raise
        return temp, result
    raise FileExistsError(errno.EEXIST, os.strerror(errno.EEXIST))


def _drop_temp(temp):
    with _Blocked():
        try:
            os.unlink(temp)
        except OSError:
            pass
        _release(temp)


def _rename_temp(temp, target):
    with _Blocked():
        try:
            os.replace(temp, target)
        except OSError:
            try:
                os.unlink(temp)
            except OSError:
                pass
            raise
        finally:
            _release(temp)


def _open_unnamed(folder):
    """An unnamed file in FOLDER (0666 less the umask), or OSError."""
    return os.open(folder, os.O_TMPFILE | os.O_WRONLY | os.O_CLOEXEC, 0o666)


def _link_fd(fd, path):
    """Give the open unnamed file FD the name PATH (linkat through
    /proc/self/fd, following that link to the file)."""
    procfd = os.open("/proc/self/fd", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        os.link(str(fd), path, src_dir_fd=procfd, follow_symlinks=True)
    finally:
        os.close(procfd)


class pending:
    """One output being built, unnamed (or under its temporary name) until
    commit(); discarded when it goes without one.  As a context manager it
    gives the file object (binary, or text with LF line ends) and commits
    when the block ends normally."""

    def __init__(self, name, force=False, inputs=(), text=False, encoding="ascii"):
        self.name = name
        self.text, self.encoding = text, encoding
        self.fd = -1
        self.file = None
        self._temp = None
        check(name, force, inputs)
        where = _resolve(name, force)
        self._target, self._replace, self._mode = where.target, where.replace, where.mode
        folder = os.path.dirname(self._target) or "."
        try:
            if os.access("/proc/self/fd", os.X_OK):
                try:
                    self.fd = _open_unnamed(folder)
                except OSError as e:
                    if e.errno not in _UNNAMED_REFUSED:
                        raise
            if self.fd < 0:
                flags = os.O_CREAT | os.O_EXCL | os.O_WRONLY | os.O_CLOEXEC
                self._temp, self.fd = _make_temp(folder, lambda t: os.open(t, flags, 0o666))
        except OSError as e:
            self.discard()
            raise _failed(name, e)
        # A name by which the output can be opened again while it is built,
        # by this process or a child given the descriptor (same number).
        self.path = self._temp or "/proc/self/fd/%d" % self.fd
        raw = io.FileIO(self.fd, "wb", closefd=False)
        buffered = io.BufferedWriter(raw)
        self.file = (io.TextIOWrapper(buffered, encoding=encoding, newline="") if text
                     else buffered)

    def discard(self):
        """Drop the output: nothing appears at the name."""
        if self.file is not None:
            try:
                self.file.close()
            except OSError:
                pass
            self.file = None
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
        if self._temp is not None:
            _drop_temp(self._temp)
            self._temp = None

    def commit(self):
        """Flush the file to the disk and put it at its name."""
        try:
            self.file.flush()
            try:
                os.fsync(self.fd)
            except OSError as e:
                if e.errno != errno.EINVAL:
                    raise
            self.file.close()
            self.file = None
            if self._replace:
                # The replaced file's bits, set last: a child writing by
                # the path above may need to open it for writing.
                os.fchmod(self.fd, self._mode)
            folder = os.path.dirname(self._target) or "."
            if self._temp is None:
                if not self._replace:
                    _link_fd(self.fd, self._target)
                else:
                    self._temp, _ = _make_temp(folder, lambda t: _link_fd(self.fd, t))
                    temp, self._temp = self._temp, None
                    _rename_temp(temp, self._target)
            else:
                os.close(self.fd)
                self.fd = -1
                temp, self._temp = self._temp, None
                if self._replace:
                    _rename_temp(temp, self._target)
                else:
                    try:
                        os.link(temp, self._target)
                    finally:
                        _drop_temp(temp)
        except FileExistsError:
            self.discard()
            raise cli.Usage("%s: exists (--force replaces it)" % self.name)
        except OSError as e:
            self.discard()
            raise _failed(self.name, e)
        self.discard()

    def __enter__(self):
        return self.file

    def __exit__(self, kind, value, tb):
        if kind is None:
            self.commit()
            return False
        self.discard()
        if isinstance(value, OSError) and value.filename is None:
            raise _failed(self.name, value) from None
        return False


def place(name, data, force=False, inputs=()):
    """Write NAME whole: DATA is bytes, str (UTF-8) or a function given the
    binary file object to write."""
    out = pending(name, force, inputs)
    try:
        if callable(data):
            data(out.file)
        else:
            out.file.write(data.encode("utf-8") if isinstance(data, str) else data)
    except OSError as e:
        out.discard()
        raise _failed(name, e)
    except BaseException:
        out.discard()
        raise
    out.commit()
