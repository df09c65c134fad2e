#!/usr/bin/python3
"""scripts/run.sh run again while its program runs: a second start of that
program, which leaves the running store and settings alone.

The program runs with its test seams: PLAYERMIVO_TEST_HOLD=1 keeps the first
instance up without a sign-in (it prints "ready", then "message:<text>" per
forwarded text; a line "close" makes it close as after its last window, and it
ends when its input closes); PLAYERMIVO_TEST_CLOSE_BOX=1 makes the "already
running" box print "message-box:<kind>:<text>" and close.
"""
import configparser
import os
import select
import signal
import subprocess
import sys
import time
import urllib.request

SOURCE = os.environ["PLAYERMIVO_SOURCE_DIR"]
BUILD = os.environ["PLAYERMIVO_BUILD_DIR"]
TMP = os.environ["TEST_TMP_DIR"]
RUN = os.path.join(TMP, "run-data")
SCRIPT = os.path.join(SOURCE, "scripts", "run.sh")
SETTINGS = os.path.join(RUN, "data", "Zelvane", "PlayerMivo", "PlayerMivo.ini")
TIMEOUT = 60


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def environment(**extra):
    env = dict(os.environ, RUN_DIR=RUN, BUILD_DIR=BUILD, RUN_REBUILD="0", QT_QPA_PLATFORM="offscreen")
    for name in ("PLAYERMIVO_TEST_HOLD", "PLAYERMIVO_TEST_CLOSE_BOX"):
        env.pop(name, None)
    env.update(extra)
    return env


class Run:
    """A scripts/run.sh whose program holds (a first start)."""

    count = 0

    def __init__(self):
        Run.count += 1
        self.log_path = os.path.join(TMP, "run-%d.log" % Run.count)
        # A session of its own: a failed case ends the script with its store and program.
        self.process = subprocess.Popen([SCRIPT], env=environment(PLAYERMIVO_TEST_HOLD="1"), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=open(self.log_path, "w"),
                                        start_new_session=True)
        self.buffer = b""

    def line(self, timeout=TIMEOUT):
        """The next line the script or its program prints; None on time-out."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                return None
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode("utf-8", "replace")

    def wait_for(self, wanted, timeout=TIMEOUT):
        seen = []
        while True:
            line = self.line(timeout)
            if line is None:
                raise Failure("no line %r; printed: %s; stderr: %s"
                              % (wanted, seen, open(self.log_path, errors="replace").read()[-2000:]))
            if line.startswith(wanted):
                return line
            seen.append(line)

    def tell(self, text):
        self.process.stdin.write(text.encode() + b"\n")
        self.process.stdin.flush()

    def end(self):
        self.process.stdin.close()
        status = self.process.wait(TIMEOUT)
        check(status == 0, "the first run ended with %s" % status)

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


def store_url():
    settings = configparser.ConfigParser(interpolation=None)
    settings.read(SETTINGS)
    return settings.get("service", "url")


def store_answers(url):
    try:
        with urllib.request.urlopen(url + "/_control/info", timeout=5) as reply:
            return reply.status == 200
    except OSError:
        return False


def second_run(arguments, **extra):
    later = subprocess.run([SCRIPT] + arguments, env=environment(PLAYERMIVO_TEST_CLOSE_BOX="1", **extra),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT)
    return later.returncode, later.stdout.decode("utf-8", "replace").strip()


def case_second_run_is_a_second_start():
    first = Run()
    try:
        first.wait_for("ready")
        url = store_url()
        check(store_answers(url), "the first run's store does not answer at %s" % url)
        store_out = open(os.path.join(RUN, "store", "localstore.out")).read()

        course_file = os.path.join(TMP, "cours", "101 - Video.zel")
        os.makedirs(os.path.dirname(course_file), exist_ok=True)
        open(course_file, "wb").close()
        # With an argument: handed to the running program, nothing shown.
        status, output = second_run([course_file])
        check(status == 0, "the second run ended with %s" % status)
        check(first.wait_for("message:", 10) == "message:" + course_file, "the file did not reach the program")
        # Without one: the program says that it runs.
        status, box = second_run([])
        check(status == 0 and box.startswith("message-box:0:"), "no 'already running' box: %r" % box)

        # The running program's store and settings are as they were.
        check(store_url() == url, "the settings now name %s instead of %s" % (store_url(), url))
        check(store_answers(url), "the running program's store stopped")
        check(open(os.path.join(RUN, "store", "localstore.out")).read() == store_out,
              "another store was started in the running program's folder")
        check(output == "", "the second run printed %r" % output)
        first.end()
        check(not store_answers(url), "the store outlived its run")
    finally:
        first.kill()


def case_run_while_the_program_closes():
    """A run while the program is closing (its window gone, its store not yet
    stopped) waits for that run to end and then starts afresh, with a store
    of its own."""
    first = Run()
    later = None
    try:
        first.wait_for("ready")
        url = store_url()
        first.tell("close")
        first.wait_for("closing")
        later = Run()
        check(later.line(2) is None, "a run started while the program was closing")
        first.end()
        later.wait_for("ready")
        check(store_url() != url and store_answers(store_url()), "the new run has no store of its own")
        later.end()
    finally:
        first.kill()
        if later:
            later.kill()


CASES = {name[5:]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    failed = 0
    for name, case in CASES.items():
        started = time.monotonic()
        try:
            case()
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started))
        except (Failure, subprocess.TimeoutExpired) as failure:
            print("FAIL %s: %s" % (name, failure))
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
