#!/usr/bin/env python3
"""Runs clang-tidy over every source file of the project in a build's
compile_commands.json, with a result cache.

A file's result is kept under a key made of everything clang-tidy's answer
depends on: the tool's version (and its binary), the .clang-tidy files that
apply to it, the compile command (less its output file), the file's
preprocessed text, which holds every header it includes with their line
numbers, and the bytes of each of the project's own files among them, whose
comments (NOLINT) and spacing the preprocessor drops. A file whose key is in
the cache gets its stored answer back; every other file is checked. No file is
ever skipped: a change to a header changes the key of every file including
it.

Usage: tidy.py BUILD_DIR... [--jobs N] [--cache DIR] [--no-cache] [--only FILE...]
A file in more than one build is checked with the command of the first build
naming it. Exit status 0 when every file is clean, 1 otherwise.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Entries unused this long are dropped from the cache.
CACHE_DAYS = 30
# Options that make the compiler write files beside the preprocessing: a
# dependency file would overwrite the build's own.
DROP_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
DROP_ALONE = {"-c", "-MD", "-MMD"}


def own_sources(build_dir, own):
    """Adds the compile commands of the project's own files: generated files
    (moc, the schema texts) live in the build folder and are not ours to
    style."""
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for e in entries:
        path = os.path.normpath(os.path.join(e["directory"], e["file"]))
        rel = os.path.relpath(path, ROOT)
        if rel.startswith("..") or rel.split(os.sep)[0].startswith("build"):
            continue
        if path in own:
            continue
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        own[path] = (build_dir, e["directory"], args)


def preprocess_args(args):
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a in DROP_WITH_VALUE:
            skip = True
        elif a in DROP_ALONE or a.startswith("-o") and len(a) > 2:
            pass
        else:
            out.append(a)
    return out + ["-E"]


def configs_of(path):
    """The text of every .clang-tidy clang-tidy may read for the file, from
    its folder up to the root."""
    texts = []
    d = os.path.dirname(path)
    while True:
        cfg = os.path.join(d, ".clang-tidy")
        if os.path.isfile(cfg):
            with open(cfg, "rb") as f:
                texts.append(cfg.encode() + b"\0" + f.read())
        parent = os.path.dirname(d)
        if parent == d:
            return texts
        d = parent


LINE_MARKER = re.compile(rb'^# \d+ "([^"]*)"', re.MULTILINE)


def key_of(tool_version, path, directory, args):
    pre = subprocess.run(preprocess_args(args), cwd=directory, capture_output=True, check=False)
    if pre.returncode != 0:
        return None  # clang-tidy will say why
    # the checkout's own folder is left out of the key, so another clone of the
    # project (CI's, a worktree) finds what this one stored
    def here(text):
        return text.replace(ROOT.encode(), b"<root>")

    h = hashlib.sha256()
    configs = [here(c) for c in configs_of(path)]
    for part in [tool_version.encode(), here(path.encode()), here(directory.encode())] + configs:
        h.update(part + b"\0")
    compile_args = [a for a in args if a != path]
    h.update(here(json.dumps(compile_args).encode()) + b"\0")
    h.update(here(pre.stdout))
    read = {os.path.normpath(os.path.join(directory, m.decode())) for m in LINE_MARKER.findall(pre.stdout)}
    for name in sorted(read):
        if os.path.relpath(name, ROOT).startswith("..") or not os.path.isfile(name):
            continue
        with open(name, "rb") as f:
            h.update(b"\0" + here(name.encode()) + b"\0" + f.read())
    return h.hexdigest()


def tidy(path, build_dir):
    run = subprocess.run(["clang-tidy", "--quiet", "-p", build_dir, path], capture_output=True, text=True, check=False)
    # the count of suppressed warnings in system headers is noise
    err = "\n".join(line for line in run.stderr.splitlines() if not line.endswith("warnings generated."))
    return {"rc": run.returncode, "out": run.stdout + (err + "\n" if err.strip() else "")}


def check(path, entry, cache_dir, tool_version):
    build_dir, directory, args = entry
    key = key_of(tool_version, path, directory, args) if cache_dir else None
    stored = os.path.join(cache_dir, key[:2], key + ".json") if key else None
    if stored and os.path.isfile(stored):
        try:
            with open(stored, encoding="utf-8") as f:
                result = json.load(f)
            os.utime(stored)
            return path, result, True
        except (OSError, ValueError):
            pass  # a damaged entry: check the file again
    result = tidy(path, build_dir)
    if stored:
        os.makedirs(os.path.dirname(stored), exist_ok=True)
        tmp = "%s.%d" % (stored, os.getpid())
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(result, f)
        os.replace(tmp, stored)
    return path, result, False


def prune(cache_dir):
    limit = time.time() - CACHE_DAYS * 86400
    for d, _, files in os.walk(cache_dir):
        for name in files:
            p = os.path.join(d, name)
            try:
                if os.path.getmtime(p) < limit:
                    os.remove(p)
            except OSError:
                pass


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    p.add_argument("build_dirs", nargs="+", metavar="BUILD_DIR")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    cache_home = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    p.add_argument("--cache", default=os.path.join(cache_home, "mtl630", "clang-tidy"))
    p.add_argument("--no-cache", action="store_true")
    p.add_argument("--only", nargs="+", metavar="FILE", help="check these files alone (paths from the root)")
    opts = p.parse_args()

    cache_dir = None if opts.no_cache else opts.cache
    tool_version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True).stdout
    binary = os.stat(os.path.realpath(shutil.which("clang-tidy")))
    tool_version += "%d %d" % (binary.st_size, binary.st_mtime_ns)
    files = {}
    for build_dir in opts.build_dirs:
        own_sources(os.path.abspath(build_dir), files)
    if opts.only:
        wanted = {os.path.normpath(os.path.join(ROOT, f)) for f in opts.only}
        unknown = wanted - files.keys()
        if unknown:
            sys.exit("not in the builds' compile commands: " + " ".join(sorted(unknown)))
        files = {f: e for f, e in files.items() if f in wanted}
    files = dict(sorted(files.items()))
    start = time.monotonic()
    failed = []
    reused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        jobs = [pool.submit(check, path, entry, cache_dir, tool_version) for path, entry in files.items()]
        for job in concurrent.futures.as_completed(jobs):
            path, result, hit = job.result()
            reused += hit
            if result["rc"] != 0 or result["out"].strip():
                failed.append(path)
                sys.stdout.write(result["out"])
                sys.stdout.flush()
    if cache_dir:
        prune(cache_dir)
    took = time.monotonic() - start
    print("clang-tidy: %d files (%d from the cache) in %.0f s; %d with findings"
          % (len(files), reused, took, len(failed)))
    for path in sorted(failed):
        print("  " + os.path.relpath(path, ROOT))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
