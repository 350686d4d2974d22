"""rspec-batch on other machines: the hosts of an sshloginfile that can be
reached."""

import os
import re
import subprocess

from . import cli

def reachable(loginfile, scratch):
    """The hosts of an sshloginfile that answer, as a file for GNU parallel
    (its --filter-hosts), and the names of those that do not."""
    listed = []
    with open(loginfile, errors="replace") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                listed.append(line)
    p = subprocess.run(["parallel", "--will-cite", "--filter-hosts", "--sshloginfile",
                        os.path.abspath(loginfile), "--nonall", "--tag", "echo", "up"],
                       cwd=scratch, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       env=dict(os.environ, PARALLEL_SHELL="/bin/sh"))
    up = {l.split("\t")[0] for l in p.stdout.splitlines() if l.endswith("\tup")}
    alive = [h for h in listed if host_name(h) in up or h == ":"]
    dead = [host_name(h) for h in listed if h not in alive]
    if not alive:
        raise cli.Usage("no host in %s can be reached: %s" % (loginfile, ", ".join(dead)))
    path = os.path.abspath(os.path.join(scratch, "hosts"))
    with open(path, "w") as f:
        f.writelines(h + "\n" for h in alive)
    return path, dead


def host_name(login):
    """The host of an sshlogin line ("2/user@host", "ssh -p 22 host")."""
    word = login.split("/", 1)[1] if re.match(r"^\d+/", login) else login
    return word.split()[-1]
