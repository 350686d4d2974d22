"""The exit statuses of every companion, in one table.

0  done.
1  an input could not be used (missing, unreadable, not a table, a damaged
   record) or the work found a failure (a record failed, a ratio below the
   fraction, a factor out of limits).
2  bad usage, a refusal to overwrite, or a system error on the tool's own
   output (cannot write, disk full).
A batch stopped by a signal ends with 128 plus the signal's number, as a
shell reports a process the signal ended.
"""

DONE = 0
FAILED = 1
USAGE = 2
SIGNALLED = 128

# The table as each manual page gives it.
TABLE = (
    (DONE, "Done."),
    (FAILED, "An input could not be used (missing, unreadable, not a table, a damaged "
             "record) or the work found a failure (a record failed, a ratio below the "
             "fraction, a factor out of limits)."),
    (USAGE, "Bad usage, a refusal to overwrite, or a system error on the tool's own "
            "output (cannot write, disk full)."),
)
