#!/usr/bin/env python3
"""Runs one GoogleTest test many times on a busy machine and counts the runs.

    tools/repeat_test.py [--runs N] [--copies K] [--cpus LIST] [--filter PATTERN]
                         (TEST | -- PROGRAM [ARG...])

TEST is a ctest name in the build (QN_BUILD_DIR, build/release by default): it
runs as ctest runs it, in its folder, with its environment, on an X server of
its own when it is a window test. After -- comes a GoogleTest program to run
as it is. K copies run at once, pinned to LIST (CPUs 0,1 by default: two cores
kept busy), each with --gtest_repeat=N/K, so a test that only fails when its
processes are slow to start or to be scheduled shows it. A copy that ends
before all its runs (a crash, a hang past its limit) counts its missing runs
as failed. Each copy's output stays in BUILD/repeat_logs/<name>/.

Exit status 0 when every run of every selected test passed, 1 otherwise, 2 on
a usage or set-up error.
"""

import argparse
import collections
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ITERATION_END = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.")
# A parameterised test's line goes on with ", where GetParam() = ...".
TEST_FAILED = re.compile(r"^\[  FAILED  \] ([^\s,]+)(?:, where .*)? \(\d+ ms\)$")


def fail(text):
    print(f"repeat_test: {text}", file=sys.stderr)
    sys.exit(2)


def build_folder():
    build = os.environ.get("QN_BUILD_DIR", "build/release")
    return build if os.path.isabs(build) else os.path.join(ROOT, build)


def ctest_entry(build, name):
    """The test's command, working folder, environment and time limit as ctest has them."""
    try:
        listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                 capture_output=True, text=True, timeout=120)
    except (OSError, subprocess.TimeoutExpired) as e:
        fail(f"ctest did not list the tests: {e}")
    if listing.returncode != 0:
        fail(f"ctest did not list the tests in {build}: {listing.stderr.strip()}")
    for test in json.loads(listing.stdout).get("tests", []):
        if test.get("name") != name:
            continue
        if not test.get("command"):
            fail(f"{name} has no command in this build")
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        env = dict(os.environ)
        for entry in properties.get("ENVIRONMENT", []):
            key, _, value = entry.partition("=")
            env[key] = value
        # Ours all name their folder; the build folder stands in otherwise.
        return (test["command"], properties.get("WORKING_DIRECTORY", build), env,
                float(properties.get("TIMEOUT", 0)))
    fail(f"no test named {name} in {build}")


def listed_tests(command, folder, env, pattern):
    """The test names the program would run under the filter."""
    try:
        out = subprocess.run(command + ["--gtest_list_tests", f"--gtest_filter={pattern}"],
                             cwd=folder, env=env, capture_output=True, text=True, timeout=300)
    except (OSError, subprocess.TimeoutExpired) as e:
        fail(f"{command[0]} did not list its tests: {e}")
    if out.returncode != 0:
        fail(f"{' '.join(command)} did not list its tests (exit {out.returncode}): is it a GoogleTest program?\n"
             + out.stdout + out.stderr)
    names, suite = [], ""
    for line in out.stdout.splitlines():
        if not line.strip() or line.startswith(("Running", "Note:")):
            continue
        if not line.startswith(" "):
            suite = line.split()[0]
        else:
            names.append(suite + line.split()[0])
    return names


def copy_counts(log_text):
    """(runs completed, runs of those with a failed test, times each test failed) in one copy's output."""
    runs, failed_runs, failures, failed_here = 0, 0, collections.Counter(), False
    for line in log_text.splitlines():
        if m := TEST_FAILED.match(line):
            failures[m.group(1)] += 1
            failed_here = True
        elif ITERATION_END.match(line):
            runs += 1
            failed_runs += failed_here
            failed_here = False
    return runs, failed_runs, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=100, help="runs in all (default 100)")
    parser.add_argument("--copies", type=int, default=4, help="copies at once (default 4)")
    parser.add_argument("--cpus", default="0,1", help="CPUs the copies share (default 0,1); 'all' for no pinning")
    parser.add_argument("--filter", default="*", help="GoogleTest filter (default: every test)")
    parser.add_argument("test", nargs="?", help="a ctest name; or, after --, a GoogleTest program and its arguments")
    argv = sys.argv[1:]
    program = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    if bool(args.test) == bool(program):
        fail("name one ctest test, or a program after --")
    if args.runs < 1 or args.copies < 1:
        fail("--runs and --copies take a number above 0")

    build = build_folder()
    if args.test:
        command, folder, env, limit = ctest_entry(build, args.test)
        name = args.test
    else:
        command, folder, env, limit = program, os.getcwd(), dict(os.environ), 0.0
        name = os.path.basename(command[0])
    tests = listed_tests(command, folder, env, args.filter)
    if not tests:
        fail(f"no test of {name} matches {args.filter}")

    copies = min(args.copies, args.runs)
    each = -(-args.runs // copies)  # rounded up: at least the runs asked for
    pin = [] if args.cpus == "all" else ["taskset", "-c", args.cpus]
    if pin:
        check = subprocess.run(pin + ["true"], capture_output=True, text=True)
        if check.returncode != 0:
            fail(f"can't run on CPUs {args.cpus}: {check.stderr.strip()}")
    # A hung copy ends at the test's own limit for each of its runs.
    bound = ["timeout", "-k", "30", str(int(limit * each))] if limit > 0 else []
    logs = os.path.join(build if os.path.isdir(build) else os.getcwd(), "repeat_logs", name)
    os.makedirs(logs, exist_ok=True)
    for old in os.listdir(logs):
        os.remove(os.path.join(logs, old))

    print(f"repeat_test: {name}, {len(tests)} test(s) matching {args.filter}: {copies} copies x {each} runs "
          f"on CPUs {args.cpus}", flush=True)
    started = []
    for k in range(copies):
        path = os.path.join(logs, f"copy-{k + 1}.log")
        with open(path, "w") as out:
            started.append((path, subprocess.Popen(
                bound + pin + command + [f"--gtest_filter={args.filter}", f"--gtest_repeat={each}",
                                         "--gtest_color=no"],
                cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)))

    total = copies * each
    failed_runs, failures, copy_faults = 0, collections.Counter(), []
    for path, proc in started:
        try:
            status = proc.wait()
        except KeyboardInterrupt:
            # The copies had the interrupt too.
            fail(f"interrupted; the copies' output so far is in {logs}")
        with open(path, errors="replace") as f:
            runs, failed, failed_tests = copy_counts(f.read())
        failures.update(failed_tests)
        # A run that never finished failed as well.
        failed_runs += failed + max(0, each - runs)
        if runs < each:
            copy_faults.append(f"{os.path.basename(path)} ended after {runs} of {each} runs (exit {status})")
        elif status != 0 and failed == 0:
            # Every run passed, yet the program failed at its end (a leak report, say).
            copy_faults.append(f"{os.path.basename(path)} exited {status} after all its runs passed")

    for line in copy_faults:
        print(f"repeat_test: {line}")
    for test, n in sorted(failures.items()):
        print(f"repeat_test: {test} failed {n} times")
    print(f"repeat_test: {name}: {total - failed_runs} of {total} runs passed; logs in {logs}")
    return 0 if failed_runs == 0 and not copy_faults else 1


if __name__ == "__main__":
    sys.exit(main())
