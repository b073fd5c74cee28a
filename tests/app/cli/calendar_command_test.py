#!/usr/bin/env python3
"""`stirwell calendar` over RFC 5545 examples: its output is a contract that
outside tests rely on. Runs without a display; needs nothing else."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell"
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "rfc5545-examples.ics")

# September 1997 in New York (summer time, -04:00).
NEW_YORK_SEPTEMBER = [
    "1997-09-02T09:00:00-04:00 1997-09-02T10:00:00-04:00",
    "1997-09-04T09:00:00-04:00 1997-09-04T10:00:00-04:00",
    "1997-09-05T09:00:00-04:00 1997-09-05T10:00:00-04:00",
    "1997-09-09T09:00:00-04:00 1997-09-09T10:00:00-04:00",
    "1997-09-10T00:00:00-04:00 1997-09-11T00:00:00-04:00 all-day",
    "1997-09-11T09:00:00-04:00 1997-09-11T10:00:00-04:00",
    # Berlin 09:30 is 03:30 in New York; UNTIL (07:30Z) is the last one,
    # the 16th is excluded in UTC form.
    "1997-09-15T03:30:00-04:00 1997-09-15T04:00:00-04:00",
    "1997-09-16T09:00:00-04:00 1997-09-16T10:00:00-04:00",
    "1997-09-17T03:30:00-04:00 1997-09-17T04:00:00-04:00",
    "1997-09-18T09:00:00-04:00 1997-09-18T10:00:00-04:00",
    "1997-09-23T09:00:00-04:00 1997-09-23T10:00:00-04:00",
    "1997-09-25T09:00:00-04:00 1997-09-25T10:00:00-04:00",
]


class CalendarCommandTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.home = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def run_calendar(self, *args, tz="America/New_York"):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(TZ=tz, HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/config", XDG_DATA_HOME=f"{self.home}/data",
                   XDG_CACHE_HOME=f"{self.home}/cache", QT_QPA_PLATFORM="")
        if getattr(self, "bus_address", None):
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        result = subprocess.run([BINARY, "calendar", *args], env=env, capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout.splitlines(), result.stderr

    def write(self, name, text):
        path = os.path.join(self.home, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_occurrences_in_the_users_zone(self):
        code, lines, err = self.run_calendar("--from", "1997-09-01T00:00", "--to", "1997-09-30T00:00", EXAMPLES)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(lines, NEW_YORK_SEPTEMBER)
        # The same moments in Berlin, with its own offsets; the all-day date
        # stays a whole local day.
        code, lines, _ = self.run_calendar("--from", "1997-09-10T00:00", "--to", "1997-09-16T12:00", EXAMPLES,
                                           tz="Europe/Berlin")
        self.assertEqual(code, 0)
        self.assertEqual(lines, [
            "1997-09-10T00:00:00+02:00 1997-09-11T00:00:00+02:00 all-day",
            "1997-09-11T15:00:00+02:00 1997-09-11T16:00:00+02:00",
            "1997-09-15T09:30:00+02:00 1997-09-15T10:00:00+02:00",
        ])
        # Later months: the first Friday until UNTIL (Dec 24 00:00Z), across
        # the end of summer time.
        code, lines, _ = self.run_calendar("--from", "1997-10-01T00:00", "--to", "1998-01-31T00:00", "--titles",
                                           EXAMPLES, tz="UTC")
        self.assertEqual(code, 0)
        self.assertEqual([l for l in lines if l.endswith("First Friday")], [
            "1997-10-03T13:00:00+00:00 1997-10-03T14:00:00+00:00\tFirst Friday",
            "1997-11-07T14:00:00+00:00 1997-11-07T15:00:00+00:00\tFirst Friday",
            "1997-12-05T14:00:00+00:00 1997-12-05T15:00:00+00:00\tFirst Friday",
        ])
        self.assertEqual(lines[0], "1997-10-02T13:00:00+00:00 1997-10-02T14:00:00+00:00\tTuesday and Thursday for five weeks")

    def test_json_lines(self):
        code, lines, _ = self.run_calendar("--json", "--titles", "--from", "1997-09-10T00:00", "--to",
                                           "1997-09-11T00:00", EXAMPLES)
        self.assertEqual(code, 0)
        self.assertEqual([json.loads(l) for l in lines], [
            {"start": "1997-09-10T00:00:00-04:00", "end": "1997-09-11T00:00:00-04:00", "allDay": True,
             "title": "Holiday"},
        ])
        code, lines, _ = self.run_calendar("--json", "--from", "1997-09-02T00:00", "--to", "1997-09-03T00:00",
                                           EXAMPLES)
        self.assertEqual([json.loads(l) for l in lines], [
            {"start": "1997-09-02T09:00:00-04:00", "end": "1997-09-02T10:00:00-04:00", "allDay": False},
        ])

    def test_unreadable_files_are_named_and_the_others_still_listed(self):
        garbage = self.write("garbage.ics", "this is not a calendar\n")
        missing = os.path.join(self.home, "missing.ics")
        code, lines, err = self.run_calendar("--from", "1997-09-01T00:00", "--to", "1997-09-30T00:00", missing,
                                             EXAMPLES, garbage)
        self.assertEqual(code, 2)
        self.assertEqual(lines, NEW_YORK_SEPTEMBER)
        self.assertIn(f"{missing}: no such file or folder", err)
        self.assertIn(f"{garbage}: not an iCalendar file", err)

    def test_usage_errors(self):
        for args in (["--from", "1997-09-01T00:00", EXAMPLES], ["--from", "yesterday", "--to", "1997-09-30T00:00"],
                     ["--from", "1997-09-30T00:00", "--to", "1997-09-01T00:00"], ["--bogus"]):
            with self.subTest(args=args):
                code, lines, err = self.run_calendar(*args)
                self.assertEqual(code, 2)
                self.assertEqual(lines, [])
                self.assertTrue(err.startswith("stirwell calendar: "), err)

    def test_without_files_the_calendars_of_the_settings(self):
        folder = os.path.join(self.home, "vdir")
        os.makedirs(folder)
        with open(EXAMPLES) as f:
            self.write("vdir/work/examples.ics", f.read())
        prefs = {"calendarReadSystemStore": False, "calendarFilePaths": json.dumps([folder])}
        self.write("config/stirwell/preferences.json", json.dumps(prefs))
        window = ["--from", "1997-09-01T00:00", "--to", "1997-09-30T00:00"]
        # Before onboarding Stirwell reads no calendar, and says so.
        code, lines, err = self.run_calendar(*window)
        self.assertEqual((code, lines), (0, []))
        self.assertIn("onboarding", err)
        prefs["onboardingCompleted"] = True
        self.write("config/stirwell/preferences.json", json.dumps(prefs))
        code, lines, err = self.run_calendar(*window)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(lines, NEW_YORK_SEPTEMBER)
        # A chosen calendar that is gone is named, exit 2.
        prefs["calendarFilePaths"] = json.dumps([folder, os.path.join(self.home, "gone.ics")])
        self.write("config/stirwell/preferences.json", json.dumps(prefs))
        code, lines, err = self.run_calendar(*window)
        self.assertEqual(code, 2)
        self.assertEqual(lines, NEW_YORK_SEPTEMBER)
        self.assertIn("gone.ics: cannot be read", err)


    def test_the_desktops_calendar_store(self):
        """Evolution Data Server on a private session bus, with one local
        calendar holding the examples: read by default once onboarding is
        complete."""
        for program in ("evolution-source-registry", "evolution-calendar-factory"):
            if not os.path.exists(f"/usr/libexec/{program}"):
                self.skipTest("the Evolution Data Server services are not installed")
        self.write("config/evolution/sources/test-cal.source",
                   "[Data Source]\nDisplayName=Test\nEnabled=true\nParent=local-stub\n\n"
                   "[Calendar]\nBackendName=local\nSelected=true\n")
        with open(EXAMPLES) as f:
            self.write("data/evolution/calendar/test-cal/calendar.ics", f.read())
        self.write("config/stirwell/preferences.json", json.dumps({"onboardingCompleted": True}))
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/config",
                   XDG_DATA_HOME=f"{self.home}/data", XDG_CACHE_HOME=f"{self.home}/cache")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(bus.stdout.close)
        self.addCleanup(bus.wait, 10)
        self.addCleanup(bus.terminate)
        address = bus.stdout.readline().strip()
        self.bus_address = address
        # The bus starts EDS's registry and calendar backend on first use; as
        # in the application, a calendar not open within a second is left
        # out of that read. Each run is a new read: within a generous bound
        # one finds the calendar open.
        deadline = time.monotonic() + 60
        while True:
            code, lines, err = self.run_calendar("--from", "1997-09-01T00:00", "--to", "1997-09-30T00:00")
            if lines or time.monotonic() > deadline:
                break
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(lines, NEW_YORK_SEPTEMBER)


if __name__ == "__main__":
    unittest.main()
