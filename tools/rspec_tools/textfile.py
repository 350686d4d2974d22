"""Reading a table file as lines of plain text."""

from .cli import Failure


class NotATable(Failure):
    """The file cannot be read, or is not the table it should be."""


def text_lines(path, kind):
    """The file's lines, for plain ASCII text with LF or CR LF line ends (a
    table written on Windows ends its lines with CR LF)."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise NotATable("cannot read %s: %s" % (path, e.strerror))
    try:
        text = raw.decode("ascii")
    except UnicodeDecodeError:
        raise NotATable("%s: not a %s (not plain text)" % (path, kind))
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines
