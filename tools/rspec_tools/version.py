"""The project's version: the VERSION of project() in the top CMakeLists.txt.

An installed package carries the number in installed_version.py, written by
`cmake --install`; in the source tree it is read from CMakeLists.txt."""

import os
import re

_PROJECT = re.compile(r"^\s*project\s*\(\s*rspec\b[^)]*?\bVERSION\s+([0-9][0-9.]*)", re.M | re.S)


def version():
    try:
        from . import installed_version
        return installed_version.VERSION
    except ImportError:
        pass
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                       "CMakeLists.txt")
    try:
        with open(top, encoding="utf-8") as f:
            found = _PROJECT.search(f.read())
    except OSError:
        found = None
    return found.group(1) if found else "unknown"
