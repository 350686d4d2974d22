"""What every command shares: an argument parser whose errors are one line,
--version, the errors a command raises, and the main() wrapper that turns
them into one line on standard error and an exit status (never a
traceback)."""

import argparse
import math
import os
import re
import sys

from . import exits
from .version import version


class Failure(Exception):
    """An input could not be used or the work found a failure."""
    status = exits.FAILED


class Usage(Failure):
    """Bad usage, or a refusal (to overwrite, say) before anything is done."""
    status = exits.USAGE


class OutputError(Failure):
    """A system error on the tool's own output: cannot write, disk full."""
    status = exits.USAGE


# argparse's own wording, said as the tools say it.
_REWORDED = (
    (re.compile(r"argument ([^:/ ]+)(?:/[^:]+)?: expected one argument"), r"\1 needs a value"),
    (re.compile(r"argument ([^:/ ]+)(?:/[^:]+)?: invalid (\w+) value: (.*)"),
     r"\1 needs a number, not \3"),
)


class Parser(argparse.ArgumentParser):
    """argparse with no abbreviated options, --version, and errors raised as
    Usage (one line, status 2).  Unknown options and stray arguments are
    named before any missing argument."""

    def __init__(self, prog, doc, **kw):
        # The tool's own text, less the usage that argparse writes itself.
        doc = "\n\n".join(p for p in doc.strip().split("\n\n") if not p.startswith("usage:"))
        super().__init__(prog=prog, description=doc, allow_abbrev=False,
                         formatter_class=argparse.RawDescriptionHelpFormatter, **kw)
        self.add_argument("--version", action="version", version="%s %s" % (prog, version()))

    def error(self, message):
        for pattern, words in _REWORDED:
            message = pattern.sub(words, message)
        raise Usage(message)

    def parse(self, argv, intermixed=False):
        parse = self.parse_known_intermixed_args if intermixed else self.parse_known_args
        args, extra = parse(argv)
        for word in extra:
            if word.startswith("-") and word != "-":
                self.error("unknown option %s" % word)
            self.error("unexpected argument %r" % word)
        return args


def one_line(text):
    return " ".join(str(text).split("\n")).strip()


def say(prog, message):
    sys.stderr.write("%s: %s\n" % (prog, one_line(message)))


def warn(prog, message):
    """A warning: the work goes on.  It may take several lines."""
    sys.stderr.write("%s: warning: %s\n" % (prog, message))


def main(prog, body, argv=None):
    """Run body(argv) and return its exit status; any error becomes one line
    `PROG: what is wrong` and the status of the table in exits."""
    try:
        status = body(sys.argv[1:] if argv is None else argv)
        sys.stdout.flush()
        return exits.DONE if status is None else status
    except Failure as e:
        say(prog, e)
        return e.status
    except SystemExit as e:               # --help, --version
        return e.code if isinstance(e.code, int) else exits.USAGE
    except KeyboardInterrupt:
        return exits.SIGNALLED + 2
    except BrokenPipeError:
        # Whoever read our output stopped reading: nothing more to say.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return exits.USAGE
    except OSError as e:
        # One without a file name is the tool's own output's.
        say(prog, "%s: %s" % (e.filename or "cannot write the output", e.strerror or e))
        return exits.USAGE
    except Exception as e:                # a fault of the tool itself
        say(prog, "internal error: %s: %s" % (type(e).__name__, e))
        return exits.FAILED


# A number as the tools read one, in an option or a table: decimal digits
# with an optional sign, point and exponent; no blanks, no underscores (which
# Python's float() would take: "1_0" is not 10), no words (inf, nan).
NUMBER = re.compile(r"[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?")


def number(text):
    """TEXT as a finite float, or None where it is not a number or its value
    is beyond a double (1e400)."""
    if not NUMBER.fullmatch(text):
        return None
    value = float(text)
    return value if math.isfinite(value) else None


def positive(text, what):
    """A finite number above 0, or Usage with a message naming WHAT."""
    value = number(text.strip())
    if value is None or value <= 0.0:
        raise Usage("%s must be a positive number, not %r" % (what, text))
    return value


DAMPING_HINT = "a fraction of critical: 0.05 for 5 %"


def damping(text, what="--damping"):
    """A damping ratio in [0, 1), or Usage with the hint that it is a
    fraction."""
    value = number(text.strip())
    if value is None or not 0.0 <= value < 1.0:
        raise Usage("%s must be from 0 up to (not including) 1, %s; not %r"
                    % (what, DAMPING_HINT, text))
    return value


def finite(value, what):
    """VALUE where it is finite, else Usage: a number that overflows a result
    (1e308 times 3) is refused, never written as inf."""
    if not math.isfinite(value):
        raise Usage("%s is too large: the result overflows" % what)
    return value


def period_range(text, what="--range"):
    """T1,T2 with 0 < T1 < T2, or Usage."""
    parts = text.split(",")
    if len(parts) != 2:
        raise Usage("%s needs T1,T2 separated by a comma, not %r" % (what, text))
    t1, t2 = (positive(p.strip(), what) for p in parts)
    if t1 >= t2:
        raise Usage("%s: T1 must be below T2, not %r" % (what, text))
    return t1, t2
