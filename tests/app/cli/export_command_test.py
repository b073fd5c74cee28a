#!/usr/bin/env python3
"""`stirwell export` over records files written by the real tracker (through
the day simulator), hand-edited ones, an empty, missing and corrupt history,
and ten years of days. Its CSV and JSON are a contract that scripts rely on,
so every output is parsed back. The records file is only ever read: each
case checks that its bytes, its time stamp and the directory's listing are
as they were. Runs without a display or a session bus.

Usage: export_command_test.py STIRWELL STIRWELL_SIM"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
from datetime import date, timedelta

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell"
SIM = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(BINARY), "stirwell-sim")
HERE = os.path.dirname(os.path.abspath(__file__))
SCENARIOS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "scenarios"))

# The record's fields in order, each under its stored key.
KEYS = ["date", "sessionsCompleted", "sessionsSkipped", "sessionsDue", "emergencyBypasses", "mode",
        "microBreaksCompleted", "exerciseSnacksCompleted", "extendedBreaksCompleted", "snoozesUsed",
        "naturalBreaksDetected"]
COUNTERS = [k for k in KEYS if k not in ("date", "mode")]
OPTIONAL = ["microBreaksCompleted", "exerciseSnacksCompleted", "extendedBreaksCompleted", "snoozesUsed",
            "naturalBreaksDetected"]

USAGE_STATUS = 2  # as `stirwell calendar` and `stirwell ctl`
CORRUPT_STATUS = 2

# A day in the simulator: a launch, a completed main break and eye breaks
# done, run out and dismissed.
DAY = """clock {day}T08:45:00 UTC
pref intervalMinutes 45
pref breakDurationSeconds 60
pref microBreakIntervalMinutes 15
at 09:00:00 launch
at 09:01:00 commit {mode}
at 09:15:05 eye-done
at 09:30:12 eye-dismiss
at 09:40:00 start-break
until 11:00:00
"""


def record(day, mode="normal", **counters):
    value = {"date": day, "mode": mode}
    value.update({key: counters.get(key, 0) for key in COUNTERS})
    return value


def as_csv_row(value):
    return [str(value[key]) for key in KEYS]


class ExportCommandTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.home = self.tmp.name
        self.data = os.path.join(self.home, "data", "Stirwell")
        self.records = os.path.join(self.data, "daily-records.json")

    def tearDown(self):
        self.tmp.cleanup()

    def env(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/config", XDG_DATA_HOME=f"{self.home}/data",
                   XDG_CACHE_HOME=f"{self.home}/cache", QT_QPA_PLATFORM="", TZ="Pacific/Auckland")
        return env

    def export(self, *args):
        result = subprocess.run([BINARY, "export", *args], env=self.env(), capture_output=True, text=True,
                                timeout=60)
        return result.returncode, result.stdout, result.stderr

    def write_records(self, content):
        os.makedirs(self.data, exist_ok=True)
        with open(self.records, "w" if isinstance(content, str) else "wb") as f:
            f.write(content)

    def snapshot(self):
        """What must not change: the directory's listing and each file's
        bytes and modification time."""
        if not os.path.isdir(self.data):
            return None
        files = {}
        for name in sorted(os.listdir(self.data)):
            path = os.path.join(self.data, name)
            with open(path, "rb") as f:
                files[name] = (f.read(), os.stat(path).st_mtime_ns)
        return files

    def export_both(self, *args):
        """Exports as CSV and JSON, checks that both succeed quietly, agree
        and leave the files alone; the days as parsed from the JSON."""
        before = self.snapshot()
        code, csv_text, err = self.export(*args)
        self.assertEqual((code, err), (0, ""), args)
        default_code, default_text, _ = self.export(*args, "--format", "csv")
        self.assertEqual((default_code, default_text), (0, csv_text), "csv is the default")
        code, json_text, err = self.export("--format", "json", *args)
        self.assertEqual((code, err), (0, ""), args)
        self.assertEqual(self.snapshot(), before, "the export touched the data directory")

        rows = list(csv.reader(io.StringIO(csv_text, newline="")))
        self.assertEqual(rows[0], KEYS)
        days = json.loads(json_text)
        self.assertIsInstance(days, list)
        for day in days:
            self.assertEqual(list(day), KEYS, "keys in the header's order")
            for key in COUNTERS:
                self.assertIs(type(day[key]), int, key)
        self.assertEqual(rows[1:], [as_csv_row(day) for day in days], "csv and json disagree")
        return days

    def run_sim(self, day, mode, scenario_dir):
        path = os.path.join(scenario_dir, f"{day}.scenario")
        with open(path, "w") as f:
            f.write(DAY.format(day=day, mode=mode))
        result = subprocess.run([SIM, "--data-dir", self.data, "--seed", "1", path], capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_days_recorded_by_the_simulator(self):
        """Three days written by the real tracker, each with its eye breaks
        counted, exported whole and by date."""
        days = ["2026-01-05", "2026-01-06", "2026-01-08"]
        modes = ["gentle", "normal", "warrior"]
        finished = {}
        summaries = {}
        with tempfile.TemporaryDirectory() as scenarios:
            # Written out of order: the export is in date order all the same.
            for day, mode in sorted(zip(days, modes), key=lambda p: p[0] == "2026-01-06"):
                out = self.run_sim(day, mode, scenarios)
                finished[day] = sum(1 for line in out.splitlines() if line[9:].startswith("eye-break completed "))
                summaries[day] = re.search(
                    r"^today \S+ \((\w+)\): due (\d+), completed (\d+), skipped (\d+), emergency bypasses (\d+), "
                    r"snoozes (\d+), natural breaks (\d+)", out, re.M).groups()
        with open(self.records) as f:
            stored = json.load(f)

        exported = self.export_both()
        self.assertEqual([d["date"] for d in exported], days)
        self.assertEqual(exported, [stored[day] for day in days], "every field as the tracker stored it")
        self.assertEqual([d["mode"] for d in exported], modes)
        for d in exported:
            self.assertEqual(d["microBreaksCompleted"], finished[d["date"]])
            self.assertGreaterEqual(d["microBreaksCompleted"], 1)
            self.assertGreaterEqual(d["sessionsCompleted"], 1)
            # The same figures as the simulator's summary of the day.
            self.assertEqual(summaries[d["date"]],
                             (d["mode"], *(str(d[k]) for k in ("sessionsDue", "sessionsCompleted", "sessionsSkipped",
                                                              "emergencyBypasses", "snoozesUsed",
                                                              "naturalBreaksDetected"))))

        # Date filters: both ends included, either alone, a range between
        # days, a day on its own.
        cases = [
            (["--since", "2026-01-06"], days[1:]),
            (["--until", "2026-01-06"], days[:2]),
            (["--since", "2026-01-06", "--until", "2026-01-07"], days[1:2]),
            (["--since=2026-01-07", "--until=2026-01-07"], []),
            (["--since", "2026-01-08", "--until", "2026-01-08"], days[2:]),
            (["--since", "2025-01-01", "--until", "2027-01-01"], days),
            (["--since", "2026-01-09"], []),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual([d["date"] for d in self.export_both(*args)], expected)

    def test_hand_edited_files(self):
        """Keys no field has are left out; the newer counters may be absent;
        text that needs quoting is quoted; out-of-range counters read as the
        application reads them."""
        self.write_records(json.dumps({
            "2025-03-01": {"date": "2025-03-01", "mode": "warrior", "sessionsCompleted": 3, "sessionsSkipped": 1,
                           "sessionsDue": 4, "emergencyBypasses": 0, "mood": "great", "notes": {"a": [1, 2]},
                           "microBreaksCompleted": 7},
            "2025-03-02": {"date": "2025-03-02", "mode": "gentle", "sessionsCompleted": 0, "sessionsSkipped": 0,
                           "sessionsDue": 0, "emergencyBypasses": 0},
            "2025-03-03": {"date": "Monday, \"the 3rd\"\nof March", "mode": "normal", "sessionsCompleted": 2.0,
                           "sessionsSkipped": -4, "sessionsDue": 1e12, "emergencyBypasses": 0,
                           "snoozesUsed": None},
            "not a day": {"date": "not a day", "mode": "normal", "sessionsCompleted": 1, "sessionsSkipped": 0,
                          "sessionsDue": 1, "emergencyBypasses": 0},
        }, indent=2))
        exported = self.export_both()
        self.assertEqual(exported, [
            record("2025-03-01", "warrior", sessionsCompleted=3, sessionsSkipped=1, sessionsDue=4,
                   microBreaksCompleted=7),
            record("2025-03-02", "gentle"),
            record("Monday, \"the 3rd\"\nof March", sessionsCompleted=2, sessionsDue=2147483647),
            record("not a day", sessionsCompleted=1, sessionsDue=1),
        ])
        for text in (self.export()[1], self.export("--format", "json")[1]):
            self.assertNotIn("mood", text)
            self.assertNotIn("notes", text)
        # The quoted date in raw CSV: one field across two lines.
        self.assertIn('\n"Monday, ""the 3rd""\nof March",2,0,2147483647,', self.export()[1])
        # A date range leaves out a key that names no day.
        self.assertEqual([d["date"] for d in self.export_both("--since", "2025-03-01")][-1],
                         "Monday, \"the 3rd\"\nof March")

    def test_empty_and_missing_histories(self):
        for name, prepare in (("no directory", lambda: None),
                              ("no file", lambda: os.makedirs(self.data, exist_ok=True)),
                              ("no days", lambda: self.write_records("{}\n"))):
            with self.subTest(name):
                prepare()
                before = self.snapshot()
                self.assertEqual(self.export(), (0, ",".join(KEYS) + "\n", ""))
                self.assertEqual(self.export("--format", "json"), (0, "[]\n", ""))
                self.assertEqual(self.export("--since", "2020-01-01", "--format", "json"), (0, "[]\n", ""))
                self.assertEqual(self.snapshot(), before)
        self.assertEqual(os.listdir(self.data), ["daily-records.json"])

    def test_a_corrupt_file_is_named_and_left_untouched(self):
        good = record("2025-03-01")
        cases = {
            "truncated": json.dumps({"2025-03-01": good})[:-7],
            "empty": "",
            "binary": b"\x00\xff\xfe\x01garbage",
            "an array": "[]",
            "an unknown mode": json.dumps({"2025-03-01": dict(good, mode="relaxed")}),
            "a required counter missing": json.dumps({"2025-03-01": {k: v for k, v in good.items()
                                                                     if k != "sessionsDue"}}),
            "a counter that is text": json.dumps({"2025-03-01": dict(good, sessionsCompleted="3")}),
            "a day that is not an object": json.dumps({"2025-03-01": good, "2025-03-02": 5}),
        }
        for name, content in cases.items():
            with self.subTest(name):
                self.write_records(content)
                # An old time stamp, so that any rewrite would show.
                os.utime(self.records, ns=(1_500_000_000_000_000_000, 1_500_000_000_000_000_000))
                before = self.snapshot()
                for fmt in ("csv", "json"):
                    code, out, err = self.export("--format", fmt)
                    self.assertEqual(code, CORRUPT_STATUS)
                    self.assertEqual(out, "")
                    self.assertEqual(len(err.splitlines()), 1, err)
                    self.assertIn(self.records, err)
                self.assertEqual(self.snapshot(), before)
        # Unreadable (a directory where the file should be) is an error too.
        os.remove(self.records)
        os.mkdir(self.records)
        code, out, err = self.export()
        self.assertEqual((code, out), (CORRUPT_STATUS, ""))
        self.assertIn(self.records, err)

    def test_usage_errors(self):
        self.write_records(json.dumps({"2025-03-01": record("2025-03-01")}))
        before = self.snapshot()
        for args in (["--format", "xml"], ["--format"], ["--format=JSON"], ["--since", "yesterday"],
                     ["--since", "2025-02-30"], ["--until", "2025-3-1"], ["--until", "2025-03-01T00:00"],
                     ["--since", "2025-03-02", "--until", "2025-03-01"], ["--bogus"], ["records.json"],
                     ["--since"]):
            with self.subTest(args=args):
                code, out, err = self.export(*args)
                self.assertEqual(code, USAGE_STATUS)
                self.assertEqual(out, "")
                self.assertTrue(err.startswith("stirwell export: "), err)
                self.assertIn("usage: stirwell export", err)
        self.assertEqual(self.snapshot(), before)
        code, out, err = self.export("--help")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("usage: stirwell export", out)

    def test_ten_years_of_days(self):
        """3650 days, written as the tracker writes them (keys sorted,
        indented); the time each export takes is printed, not judged."""
        first = date(2016, 1, 1)
        days = {}
        for i in range(3650):
            day = (first + timedelta(days=i)).isoformat()
            days[day] = record(day, ("gentle", "normal", "warrior")[i % 3], sessionsCompleted=i % 9,
                               sessionsSkipped=i % 4, sessionsDue=i % 9 + i % 4, microBreaksCompleted=i % 17,
                               snoozesUsed=i % 3, naturalBreaksDetected=i % 2)
        self.write_records(json.dumps(days, indent=4, sort_keys=True) + "\n")
        size = os.path.getsize(self.records)

        timings = {}
        for fmt in ("csv", "json"):
            best = None
            for _ in range(3):
                start = time.perf_counter()
                code, out, err = self.export("--format", fmt)
                elapsed = time.perf_counter() - start
                best = elapsed if best is None else min(best, elapsed)
                self.assertEqual((code, err), (0, ""))
            timings[fmt] = best
            if fmt == "csv":
                rows = list(csv.reader(io.StringIO(out, newline="")))
                self.assertEqual(len(rows), 3651)
                self.assertEqual(rows[1:], [as_csv_row(days[d]) for d in sorted(days)])
            else:
                self.assertEqual(json.loads(out), [days[d] for d in sorted(days)])
        last_year = self.export_both("--since", "2025-01-01")
        self.assertEqual(len(last_year), (first + timedelta(days=3649) - date(2025, 1, 1)).days + 1)

        # A process start alone, for comparison.
        start = time.perf_counter()
        self.export("--help")
        startup = time.perf_counter() - start
        print(f"\n10-year export ({len(days)} days, {size} bytes): csv {timings['csv'] * 1000:.0f} ms, "
              f"json {timings['json'] * 1000:.0f} ms (best of 3, whole process); "
              f"a start with --help alone {startup * 1000:.0f} ms", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
