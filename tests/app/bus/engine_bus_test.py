#!/usr/bin/env python3
"""The engine's session-bus interface, com.stirwell.Engine1, with the real
application on a private session bus (offscreen, ten times real speed): its
properties follow one whole break, signalled only when they change; each
method it refuses answers com.stirwell.Error.NotAllowed with the reason; and
`stirwell ctl` prints and exits as documented."""
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell"
DEST = ["--dest", "com.stirwell.app", "--object-path", "/com/stirwell/Engine"]
NOT_ALLOWED = "com.stirwell.Error.NotAllowed"


class Bus:
    """A private session bus for one test."""

    def __init__(self):
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        self.proc.stdout.close()


class Monitor:
    """Every PropertiesChanged of the engine, as (time, {name: text value})."""

    def __init__(self, env):
        self.proc = subprocess.Popen(["gdbus", "monitor", "--session", "--dest", "com.stirwell.app"], env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.changes = queue.Queue()
        self.brought_forward = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if "com.stirwell.Engine1.BringForward" in line:
                self.brought_forward.set()
            if "PropertiesChanged ('com.stirwell.Engine1'" in line:
                values = dict(re.findall(r"'(\w+)': <([^>]*)>", line))
                self.changes.put((time.monotonic(), values))

    def wait_for_state(self, state, timeout):
        """The changes seen until State became `state`."""
        return self.wait_for("State", f"'{state}'", timeout)

    def wait_for(self, name, value, timeout):
        """The changes seen until property `name` took `value` (as text)."""
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                stamp, values = self.changes.get(timeout=0.2)
            except queue.Empty:
                continue
            seen.append((stamp, values))
            if values.get(name) == value:
                return seen
        raise AssertionError(f"{name} never became {value}; saw {[v for _, v in seen]}")

    def close(self):
        self.proc.terminate()
        self.proc.wait(5)
        self.proc.stdout.close()


class EngineBusCase(unittest.TestCase):
    preferences = {"onboardingCompleted": True, "intervalMinutes": 1, "breakDurationSeconds": 30,
                   "calendarReadSystemStore": False}
    time_scale = "10"

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="stirwell-bus-")
        self.bus = Bus()
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/config",
                        XDG_DATA_HOME=f"{self.home}/data", XDG_CACHE_HOME=f"{self.home}/cache",
                        XDG_RUNTIME_DIR=f"{self.home}/run", DBUS_SESSION_BUS_ADDRESS=self.bus.address,
                        QT_QPA_PLATFORM="offscreen")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        os.makedirs(f"{self.home}/run", mode=0o700)
        os.makedirs(f"{self.home}/config/stirwell")
        with open(f"{self.home}/config/stirwell/preferences.json", "w") as f:
            json.dump(self.preferences, f)
        self.app = None
        self.monitor = Monitor(self.env)

    def tearDown(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        self.monitor.close()
        self.bus.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self):
        self.app = subprocess.Popen([BINARY, "--time-scale", self.time_scale], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.ctl("status").returncode == 0:
                return
            time.sleep(0.1)
        self.fail("the engine never appeared on the bus")

    def ctl(self, *args):
        return subprocess.run([BINARY, "ctl", *args], env=self.env, capture_output=True, text=True, timeout=20)

    def call(self, method, *args):
        return subprocess.run(["gdbus", "call", "--session", *DEST, "--method", f"com.stirwell.Engine1.{method}",
                               *args], env=self.env, capture_output=True, text=True, timeout=20)

    def get(self, name):
        result = subprocess.run(["gdbus", "call", "--session", *DEST, "--method",
                                 "org.freedesktop.DBus.Properties.Get", "com.stirwell.Engine1", name],
                                env=self.env, capture_output=True, text=True, timeout=20)
        return result.stdout.strip()

    def assert_refused(self, method, reason, *args):
        result = self.call(method, *args)
        self.assertNotEqual(result.returncode, 0, f"{method} was not refused")
        self.assertIn(NOT_ALLOWED, result.stderr)
        self.assertIn(reason, result.stderr)

    def test_properties_follow_one_whole_break(self):
        self.start()
        counting = self.monitor.wait_for_state("due", timeout=30)
        # About a minute of counting (60 steps of the countdown) was signalled
        # a few times, never once a step. (A slow process, such as one built
        # with sanitizers, falls behind the clock at this speed and is
        # corrected now and then.)
        self.assertLessEqual(len(counting), 15, counting)
        nudge = self.monitor.wait_for_state("nudge", timeout=40)
        # The engine wants the break screens, and says how long the nudge
        # lasts with the state.
        self.assertEqual(self.get("BreakScreensShown"), "(<true>,)")
        self.assertIn("EscalationTimeRemaining", nudge[-1][1])
        self.assertEqual(self.call("StartBreak").returncode, 0)
        during = self.monitor.wait_for_state("breakActive", timeout=10)
        self.assertIn("BreakTimeRemaining", during[-1][1])
        self.monitor.wait_for_state("completed", timeout=20)
        self.monitor.wait_for_state("counting", timeout=10)
        self.assertEqual(self.get("BreakScreensShown"), "(<false>,)")
        self.assertEqual(self.get("CompletedToday"), "(<1>,)")
        self.assertEqual(self.get("DueToday"), "(<1>,)")
        # The statistics count the break, today and in the week.
        stats = json.loads(self.ctl("stats", "--json").stdout)
        self.assertEqual((stats["todayCompleted"], stats["todayDue"], stats["weeklyCompleted"]), (1, 1, 1))
        self.assertEqual(stats["weeklyRecords"][-1]["sessionsCompleted"], 1)
        self.assertEqual(self.ctl("stats").stdout.splitlines(), [
            "1 day streak · 6 days until 1 week milestone",
            "Today: 1 completed, 0 skipped, compliance 100%",
            "Break types: 0 eye, 0 snacks, 0 extended, 0 snoozed",
            "This week: 1 sessions · 100% avg",
            "This week you chose to move 1 times.",
            "You are in the top tier of movement-conscious developers.",
        ])

    def test_refusals_name_their_reason(self):
        self.start()
        for method, reason, args in [
            ("Snooze", "no break is due", ()),
            ("StartBreak", "no break is due", ()),
            ("EndBreak", "no break is under way", ()),
            ("Skip", "no break to skip", ("''",)),
            ("Resume", "Stirwell is not paused by you", ()),
            ("PauseFor", "from 1 to 1440 minutes", ("0",)),
            ("PauseUntil", "that time has passed", ("1000",)),
        ]:
            with self.subTest(method=method, state="counting"):
                self.assert_refused(method, reason, *args)
        self.assertEqual(self.call("TakeBreak").returncode, 0)
        self.monitor.wait_for_state("breakActive", timeout=10)
        for method, reason, args in [
            ("TakeBreak", "a break is already under way", ()),
            ("Quit", "a break is due or under way", ()),
            ("PauseFor", "a pause starts only while counting down", ("30",)),
        ]:
            with self.subTest(method=method, state="breakActive"):
                self.assert_refused(method, reason, *args)
        # The refused quit left the engine running.
        self.assertIsNone(self.app.poll())

    def test_a_second_launch_reaches_the_first_through_the_bus(self):
        self.start()
        second = subprocess.run([BINARY], env=self.env, capture_output=True, text=True, timeout=20)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("already running", second.stdout)
        self.assertTrue(self.monitor.brought_forward.wait(5), "the first was not asked to come forward")
        self.assertIsNone(self.app.poll())

    def test_what_the_screens_ask_is_checked_by_the_engine(self):
        self.start()
        self.assertEqual(self.get("SkipExplanationSeen"), "(<false>,)")
        self.assertEqual(self.call("MarkSkipExplanationSeen").returncode, 0)
        self.assertEqual(self.get("SkipExplanationSeen"), "(<true>,)")
        self.assertEqual(self.get("OnboardingNeeded"), "(<false>,)")
        self.assert_refused("CompleteOnboarding", "onboarding is already complete", "normal")
        self.assert_refused("CompleteOnboarding", "unknown commitment mode", "lazy")
        self.assertEqual(self.get("TimeScale"), "(<10.0>,)")
        with open(f"{self.home}/config/stirwell/preferences.json") as f:
            self.assertTrue(json.load(f)["hasSeenSkipExplanation"])

    def test_commit_locks_the_day_and_stats_read_the_figures(self):
        # The engine's local clock reads about 11:00 whenever this runs, so
        # that a commitment locked until 20:00 is locked now.
        utc_hour = time.gmtime().tm_hour
        offset = 11 - utc_hour
        self.env["TZ"] = "Etc/GMT" if offset == 0 else f"Etc/GMT{-offset:+d}"
        with open(f"{self.home}/config/stirwell/preferences.json", "w") as f:
            json.dump(dict(self.preferences, lockUntilHour=20), f)
        self.assertEqual(self.ctl("stats").returncode, 3)
        self.start()
        self.assertEqual(self.get("CommittedToday"), "(<false>,)")
        self.assertEqual(self.get("CommitmentLocked"), "(<false>,)")
        self.assert_refused("Commit", "unknown commitment mode", "lazy")

        self.assertEqual(self.call("Commit", "gentle").returncode, 0)
        announced = {}
        for _, values in self.monitor.wait_for("CommitmentLocked", "true", timeout=10):
            announced.update(values)
        self.assertEqual(announced.get("CommittedToday"), "true")
        self.assertEqual(announced.get("CommitmentMode"), "'gentle'")
        self.assertEqual(self.get("CommittedToday"), "(<true>,)")
        self.assertEqual(self.get("CommitmentMode"), "(<'gentle'>,)")
        self.assertEqual(self.get("LockUntilHour"), "(<20>,)")
        # The engine took the mode: the gentle mode's 45 minutes.
        self.assertEqual(self.get("IntervalSeconds"), "(<2700.0>,)")
        self.assert_refused("Commit", "today's commitment to gentle is locked until 20:00", "warrior")
        self.assertEqual(self.get("CommitmentMode"), "(<'gentle'>,)")
        with open(f"{self.home}/config/stirwell/preferences.json") as f:
            self.assertIn("dailyCommitment", json.load(f))

        self.assertEqual(self.call("Stats").returncode, 0)
        stats = json.loads(self.ctl("stats", "--json").stdout)
        self.assertEqual(set(stats), {"streakDays", "todayCompleted", "todaySkipped", "todayDue", "todayCompliance",
                                      "todayMicroBreaks", "todayExerciseSnacks", "todayExtendedBreaks",
                                      "todaySnoozesUsed", "weeklyCompleted", "weeklySkipped",
                                      "weeklyAvgCompliance", "weeklyRecords", "currentMilestone", "nextMilestone"})
        # The first use: today's empty record (made by reading it) is the week.
        self.assertEqual(stats["streakDays"], 0)
        self.assertEqual(stats["currentMilestone"], 0)
        self.assertEqual(stats["nextMilestone"], 7)
        self.assertEqual(stats["todayCompliance"], 1)
        self.assertEqual(stats["weeklyAvgCompliance"], 1)
        self.assertEqual(len(stats["weeklyRecords"]), 1)
        today = stats["weeklyRecords"][0]
        self.assertEqual(set(today), {"date", "mode", "sessionsCompleted", "sessionsSkipped", "sessionsDue",
                                      "emergencyBypasses", "microBreaksCompleted", "exerciseSnacksCompleted",
                                      "extendedBreaksCompleted", "snoozesUsed", "naturalBreaksDetected"})
        self.assertRegex(today["date"], r"^\d{4}-\d\d-\d\d$")
        self.assertEqual(today["sessionsDue"], 0)
        summary = self.ctl("stats")
        self.assertEqual(summary.returncode, 0, summary.stderr)
        self.assertEqual(summary.stdout.splitlines(), [
            "No active streak · 7 days until 1 week milestone",
            "Today: 0 completed, 0 skipped, compliance —",
            "Break types: 0 eye, 0 snacks, 0 extended, 0 snoozed",
            "This week: 0 sessions · 100% avg",
        ])
        self.assertEqual(self.ctl("stats", "--csv").returncode, 2)

    def test_ctl_status_follow_and_exit_codes(self):
        self.assertEqual(self.ctl("status").returncode, 3)
        self.assertEqual(self.ctl("pause", "30").returncode, 3)
        self.assertEqual(self.ctl("frobnicate").returncode, 2)
        self.start()

        status = json.loads(self.ctl("status", "--json").stdout)
        self.assertEqual(set(status), {"text", "tooltip", "class", "alt", "percentage", "state",
                                       "seconds_remaining", "break_type", "pause_reasons", "streak_days",
                                       "eye_break", "mode"})
        self.assertEqual(status["class"], "counting")
        self.assertEqual(status["pause_reasons"], [])
        self.assertIs(status["eye_break"], False)
        self.assertEqual(status["mode"], "normal")
        self.assertRegex(status["text"], r"^\d+[ms]$")
        self.assertTrue(0 <= status["percentage"] <= 100)

        follow = subprocess.Popen([BINARY, "ctl", "status", "--json", "--follow"], env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(json.loads(l)) for l in follow.stdout], daemon=True).start()
        try:
            self.assertEqual(lines.get(timeout=10)["class"], "counting")
            refused = self.ctl("resume")
            self.assertEqual(refused.returncode, 1)
            self.assertIn("not paused", refused.stderr)
            self.assertEqual(self.ctl("pause", "30").returncode, 0)

            def next_with(predicate):
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline:
                    line = lines.get(timeout=max(0.1, deadline - time.monotonic()))
                    if predicate(line):
                        return line
                self.fail("no such line")

            paused = next_with(lambda line: line["class"] == "paused")
            self.assertEqual(paused["pause_reasons"], ["manual"])
            self.assertIn("Paused (manual) until", paused["tooltip"])
            self.assertEqual(self.ctl("resume").returncode, 0)
            next_with(lambda line: line["class"] == "counting")
            self.assertEqual(self.ctl("quit").returncode, 0)
            self.assertEqual(self.app.wait(10), 0)
            next_with(lambda line: line["class"] == "stopped")
        finally:
            follow.kill()
            follow.wait()
            follow.stdout.close()


class EyeBreakBusCase(EngineBusCase):
    """Eye breaks every minute, at four times real speed, with the main break
    an hour away."""
    preferences = {"onboardingCompleted": True, "intervalMinutes": 60, "microBreakIntervalMinutes": 1,
                   "calendarReadSystemStore": False}
    time_scale = "4"

    # The cases of the base class run once, there.
    test_properties_follow_one_whole_break = None
    test_refusals_name_their_reason = None
    test_a_second_launch_reaches_the_first_through_the_bus = None
    test_what_the_screens_ask_is_checked_by_the_engine = None
    test_ctl_status_follow_and_exit_codes = None
    test_commit_locks_the_day_and_stats_read_the_figures = None

    def test_eye_breaks_run_out_are_done_and_are_refused_when_none_runs(self):
        self.start()
        self.assertEqual(self.get("EyeBreakNudging"), "(<false>,)")
        self.assertEqual(self.get("EyeBreaksEnabled"), "(<true>,)")
        self.assertEqual(self.get("EyeBreakInstruction"), "(<'Look at something 20 feet away'>,)")
        for method in ("EyeBreakDone", "EyeBreakDismiss"):
            with self.subTest(method=method):
                self.assert_refused(method, "no eye break is showing")
        refused = self.ctl("eye-done")
        self.assertEqual(refused.returncode, 1)
        self.assertIn("no eye break is showing", refused.stderr)

        # The first eye break: the floating reminder is wanted, ctl shows it,
        # and nobody reacts, so it runs out second by second.
        self.monitor.wait_for("EyeBreakNudging", "true", timeout=40)
        self.assertEqual(self.get("EyeBreakPanelShown"), "(<true>,)")
        self.assertIs(json.loads(self.ctl("status", "--json").stdout)["eye_break"], True)
        self.assertNotEqual(self.get("EyeBreakInstruction"), "(<'Look at something 20 feet away'>,)")
        during = self.monitor.wait_for("EyeBreakNudging", "false", timeout=20)
        steps = [float(v["EyeBreakTimeRemaining"]) for _, v in during if "EyeBreakTimeRemaining" in v]
        self.assertGreaterEqual(len(steps), 5, steps)
        self.assertEqual(steps, sorted(steps, reverse=True))
        self.assertEqual(self.get("EyeBreaksCompleted"), "(<1>,)")
        self.assertEqual(self.get("EyeBreakPanelShown"), "(<false>,)")
        self.assertEqual(self.get("State"), "(<'counting'>,)")

        # The next one is done from the command line.
        self.monitor.wait_for("EyeBreakNudging", "true", timeout=40)
        self.assertEqual(self.ctl("eye-done").returncode, 0)
        self.monitor.wait_for("EyeBreakNudging", "false", timeout=10)
        self.assertEqual(self.get("EyeBreaksCompleted"), "(<2>,)")
        self.assertEqual(self.get("EyeBreakPanelShown"), "(<false>,)")
        self.assertIs(json.loads(self.ctl("status", "--json").stdout)["eye_break"], False)


if __name__ == "__main__":
    unittest.main(verbosity=2)
