#!/usr/bin/env python3
"""The user's history and settings survive what a machine does to them, tested
with the real day simulator, which saves the daily records, their backup,
the preferences file and the diagnostics log exactly as the application
does: kill -9 at random moments during saves, a full disk, a read-only data
directory, and records or preferences files that are truncated, empty or
binary. Nothing may be lost: every file decodes after every kill, no day's
counter ever goes backwards, and a file that does not decode is moved aside
whole, never deleted or overwritten.

The full-disk and read-only cases mount a small tmpfs and so need root; as
another user they are skipped with the reason."""
import glob
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SIM = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell-sim"

# A morning with a break taken and ended, then an emergency bypass, every
# minute, so that the records and their backup are saved several times a
# second of real time, and the preferences (where the skip and snooze state
# live) with them.
BUSY_DAY = """clock 2026-03-10T08:00:00 UTC
pref intervalMinutes 1
pref breakDurationSeconds 30
at 08:00:05 launch
at 08:00:10 commit gentle
{actions}
until 10:00:00
"""

COUNTERS = ("sessionsCompleted", "sessionsSkipped", "sessionsDue", "emergencyBypasses", "microBreaksCompleted",
            "exerciseSnacksCompleted", "extendedBreaksCompleted", "snoozesUsed", "naturalBreaksDetected")


def busy_day(path):
    actions = []
    for minute in range(1, 119):
        hour, rest = divmod(8 * 60 + minute, 60)
        actions.append(f"at {hour:02d}:{rest:02d}:05 start-break")
        actions.append(f"at {hour:02d}:{rest:02d}:20 end-break")
        actions.append(f"at {hour:02d}:{rest:02d}:40 bypass")
    with open(path, "w") as f:
        f.write(BUSY_DAY.format(actions="\n".join(actions)))


def decode(path):
    """The JSON object in `path`, or None when there is no such file; a file
    that exists and does not decode fails the test."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    value = json.loads(data)  # raises on a torn or empty file
    assert isinstance(value, dict), f"{path} holds no JSON object"
    return value


class Files:
    def __init__(self, root):
        self.data = os.path.join(root, "data")
        self.prefs = os.path.join(root, "config", "preferences.json")
        os.makedirs(self.data, exist_ok=True)
        os.makedirs(os.path.dirname(self.prefs), exist_ok=True)

    @property
    def records(self):
        return os.path.join(self.data, "daily-records.json")

    @property
    def backup(self):
        return os.path.join(self.data, "daily-records.backup.json")

    def read(self, name):
        with open(os.path.join(self.data, name) if not os.path.isabs(name) else name, "rb") as f:
            return f.read()


class DataSafety(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="stirwell-safety-")
        self.files = Files(self.root)
        self.scenario = os.path.join(self.root, "busy.scenario")
        busy_day(self.scenario)
        self.mounted = []

    def tearDown(self):
        for point in reversed(self.mounted):
            subprocess.run(["umount", "-l", point], check=False)
        shutil.rmtree(self.root, ignore_errors=True)

    def sim_args(self, seed=1):
        return [SIM, "--data-dir", self.files.data, "--preferences", self.files.prefs, "--seed", str(seed),
                self.scenario]

    def run_sim(self, seed=1):
        return subprocess.run(self.sim_args(seed), capture_output=True, text=True, timeout=120)

    def mount_tmpfs(self, path, size):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root; run the suite as root to test a full or "
                          "read-only disk")
        os.makedirs(path, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)
        self.mounted.append(path)

    def assert_counters_not_below(self, records, floor):
        for day, before in floor.items():
            self.assertIn(day, records, f"the record of {day} disappeared")
            for key in COUNTERS:
                self.assertGreaterEqual(records[day].get(key, 0), before.get(key, 0),
                                        f"{day} {key} went backwards")

    def test_kill_nine_during_saves_loses_nothing(self):
        started = time.monotonic()
        first = self.run_sim()
        self.assertEqual(first.returncode, 0, first.stderr)
        full_run = time.monotonic() - started
        previous = decode(self.files.records)
        self.assertTrue(previous)

        rng = random.Random(20261212)
        kills = runs = 0
        while kills < 100 and runs < 400:
            runs += 1
            proc = subprocess.Popen(self.sim_args(seed=runs + 1), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            # Nearly all of a run is saving; start-up takes a few ms.
            time.sleep(rng.uniform(0.0, 0.8 * full_run))
            if proc.poll() is None:
                proc.kill()
                kills += 1
            proc.wait()
            try:
                records = decode(self.files.records)
                decode(self.files.backup)
                decode(self.files.prefs)
            except (ValueError, AssertionError) as error:
                self.fail(f"after run {runs}: a file does not decode: {error}")
            self.assert_counters_not_below(records, previous)
            previous = records
        leftovers = [name for name in os.listdir(self.files.data) + os.listdir(os.path.dirname(self.files.prefs))
                     if name.startswith(("daily-records.json.", "daily-records.backup.json.", "preferences.json."))]
        print(f"data safety: {kills} kills during saves in {runs} runs (a full run takes {full_run:.2f} s); "
              f"every file decoded after every kill, no counter went backwards; "
              f"{len(leftovers)} temporary files left beside them (removed at a start once an hour old)",
              flush=True)
        self.assertGreaterEqual(kills, 100)

    def test_a_full_disk_keeps_the_last_good_files(self):
        disk = os.path.join(self.root, "disk")
        self.mount_tmpfs(disk, "16m")
        self.files = Files(disk)
        first = self.run_sim()
        self.assertEqual(first.returncode, 0, first.stderr)
        good = {path: self.files.read(path) for path in (self.files.records, self.files.backup, self.files.prefs)}
        good_records = decode(self.files.records)
        log = os.path.join(self.files.data, "timer-diagnostics.jsonl")

        # Fill the disk to the last byte.
        filler = os.open(os.path.join(disk, "filler"), os.O_WRONLY | os.O_CREAT, 0o600)
        for chunk in (b"\0" * 4096, b"\0"):
            try:
                while True:
                    os.write(filler, chunk)
            except OSError:
                pass
        os.close(filler)
        full = self.run_sim(seed=2)
        self.assertEqual(full.returncode, 0, full.stderr)
        for path, content in good.items():
            self.assertEqual(self.files.read(path), content, f"{path} changed on a full disk")
        with open(log, "rb") as f:
            for line in f.read().splitlines():
                json.loads(line)  # no torn line

        # Space returns: the next run saves again, on top of the first.
        os.remove(os.path.join(disk, "filler"))
        again = self.run_sim(seed=3)
        self.assertEqual(again.returncode, 0, again.stderr)
        records = decode(self.files.records)
        self.assert_counters_not_below(records, good_records)
        day = "2026-03-10"
        self.assertGreater(records[day]["sessionsDue"], good_records[day]["sessionsDue"])
        self.assertEqual(decode(self.files.prefs).keys() >= json.loads(good[self.files.prefs]).keys(), True)

    def test_a_read_only_data_directory_is_left_alone(self):
        disk = os.path.join(self.root, "disk")
        self.mount_tmpfs(disk, "16m")
        self.files = Files(disk)
        self.assertEqual(self.run_sim().returncode, 0)
        before = {path: self.files.read(path) for path in glob.glob(os.path.join(disk, "*", "*"))}
        subprocess.run(["mount", "-o", "remount,ro", disk], check=True)
        result = self.run_sim(seed=2)
        self.assertEqual(result.returncode, 0, result.stderr)
        after = {path: self.files.read(path) for path in glob.glob(os.path.join(disk, "*", "*"))}
        self.assertEqual(after, before)

    def test_bad_files_are_moved_aside_whole(self):
        good = self.run_sim()
        self.assertEqual(good.returncode, 0, good.stderr)
        history = decode(self.files.records)
        cases = {
            "truncated": None,  # the real file cut in half
            "zero-length": b"",
            "binary": bytes(range(256)) * 4,
        }
        for what, bad in cases.items():
            for target in ("records", "preferences"):
                with self.subTest(what=what, file=target):
                    path = self.files.records if target == "records" else self.files.prefs
                    with open(path, "rb") as f:
                        content = f.read()
                    # A bad records file costs at most its last save: the
                    # backup holds the one before.
                    floor = decode(self.files.backup) if target == "records" else history
                    bad_bytes = content[: len(content) // 2] if bad is None else bad
                    with open(path, "wb") as f:
                        f.write(bad_bytes)
                    result = self.run_sim(seed=7)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    directory = os.path.dirname(path)
                    stem = "daily-records.corrupt-" if target == "records" else "preferences.json.corrupt-"
                    aside = sorted(glob.glob(os.path.join(directory, stem + "*")))
                    self.assertTrue(aside, f"the bad {target} file was not kept")
                    self.assertIn(bad_bytes, [self.files.read(p) for p in aside])
                    self.assertTrue(result.stderr.strip(), "nothing said about the bad file")
                    # Every file decodes again, and no day went backwards.
                    decode(path)
                    records = decode(self.files.records)
                    self.assert_counters_not_below(records, floor)
                    history = records


if __name__ == "__main__":
    unittest.main(verbosity=2)
