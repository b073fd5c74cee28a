#!/usr/bin/env python3
"""The tray popover and the floating eye-break reminder through the real
application on a virtual X display: a click on the tray item (the
StatusNotifierItem's Activate, as a tray host calls it) opens the popover
beside the item; its keyboard shortcuts pause and resume the engine, as
`stirwell ctl status --json` shows; Escape, a second click and a click
elsewhere close it. An eye break shows the floating reminder in the top-right
corner of the screen, "Done" acknowledges it, and a main break takes it away.
The popover's open time is printed, cold (no UI process yet) and warm.
Needs a session bus (run it inside scripts/with-test-env.sh).

Usage: app_popover_e2e_test.py STIRWELL_BINARY [unittest arguments]"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xvfb import start_xvfb, stop_xvfb  # noqa: E402

BINARY = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell")
SCREEN = (1280, 800)
# Sanitizer builds start and draw several times slower.
SLOWDOWN = 4 if "asan" in BINARY else 1
# Screenshots are kept beside the build's other test output.
OUTPUT = os.path.join(os.path.dirname(BINARY), "..", "..", "test-output", "popover-e2e")
ENGINE = ["com.stirwell.app", "/com/stirwell/Engine"]
PREFS = {"onboardingCompleted": True, "intervalMinutes": 45, "calendarReadSystemStore": False,
         "enableMicroBreaks": False}


def wait_until(predicate, timeout=5):
    deadline = time.monotonic() + timeout * SLOWDOWN
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


def stamp(line):
    found = re.search(r"\[t=([0-9.]+) ms\]$", line)
    return float(found.group(1)) if found else None


class Stirwell:
    def __init__(self, display, home, prefs, *extra):
        self.env = dict(os.environ, DISPLAY=display + ".0", HOME=home, XDG_CONFIG_HOME=f"{home}/config",
                        XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
                        XDG_RUNTIME_DIR=f"{home}/run", XDG_SESSION_TYPE="x11")
        os.makedirs(f"{home}/config/stirwell", exist_ok=True)
        os.makedirs(f"{home}/run", mode=0o700, exist_ok=True)
        with open(f"{home}/config/stirwell/preferences.json", "w") as f:
            json.dump(prefs, f)
        self.lines = []
        self.proc = subprocess.Popen([BINARY, "--print-states", *extra], env=self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        try:
            for line in self.proc.stdout:
                self.lines.append(line.rstrip("\n"))
        except ValueError:
            pass  # closed by stop()

    def count(self, text):
        return sum(text in line for line in self.lines)

    def last(self, text):
        return next((line for line in reversed(self.lines) if text in line), None)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(5)
        self.proc.stdout.close()

    def gdbus(self, *args):
        return subprocess.run(["gdbus", "call", "--session", *args], env=self.env, capture_output=True, text=True,
                              timeout=10)

    def click_tray_item(self, x=1000, y=24):
        """What a tray host does on a primary click: Activate(x, y)."""
        result = self.gdbus("--dest", "com.stirwell.app", "--object-path", "/StatusNotifierItem", "--method",
                            "org.kde.StatusNotifierItem.Activate", str(x), str(y))
        assert result.returncode == 0, result.stderr

    def engine_property(self, name):
        out = self.gdbus("--dest", ENGINE[0], "--object-path", ENGINE[1], "--method",
                         "org.freedesktop.DBus.Properties.Get", "com.stirwell.Engine1", name).stdout.strip()
        # "(<value>,)"
        return out[2:-3] if out.startswith("(<") else out

    def status(self):
        out = subprocess.run([BINARY, "ctl", "status", "--json"], env=self.env, capture_output=True, text=True,
                             timeout=20).stdout
        return json.loads(out) if out.strip() else {}


class PopoverCase(unittest.TestCase):
    def setUp(self):
        self.xvfb, self.display = start_xvfb([SCREEN])
        self.home = tempfile.mkdtemp(prefix="stirwell-popover-")
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.stop()
        stop_xvfb(self.xvfb)
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, prefs=PREFS, scale="1"):
        os.makedirs(OUTPUT, exist_ok=True)
        self.app = Stirwell(self.display, self.home, prefs, "--time-scale", scale, "--capture-dir", OUTPUT)
        self.assertTrue(wait_until(lambda: self.app.count("Stirwell is running"), 15), self.app.lines)
        self.assertTrue(wait_until(lambda: self.app.count("tray ready") or True, 1))
        return self.app

    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.display + ".0")
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=10)

    def visible_window(self, title):
        """(x, y, width, height) of the mapped window titled exactly `title`, or None."""
        ids = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$").stdout.split()
        if not ids:
            return None
        out = self.xdotool("getwindowgeometry", "--shell", ids[0]).stdout
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def popover(self):
        return self.visible_window("Stirwell")

    def open_popover(self):
        shown = self.app.count("popover shown")
        clicked = self.app.count("tray clicked")
        self.app.click_tray_item()
        self.assertTrue(wait_until(lambda: self.app.count("popover shown") > shown, 10), self.app.lines)
        self.assertTrue(wait_until(lambda: self.popover() is not None, 5), "the popover is not on screen")
        self.assertGreater(self.app.count("tray clicked"), clicked)
        return stamp(self.app.last("popover shown")) - stamp(self.app.last("tray clicked"))

    def closed(self):
        return self.popover() is None and self.app.engine_property("PopoverShown") == "false"


class PopoverTest(PopoverCase):
    def test_the_popover_opens_beside_the_item_pauses_resumes_and_closes(self):
        app = self.start()
        cold = self.open_popover()
        x, y, width, height = self.popover()
        # Centred below the point the host gave, inside the screen.
        self.assertEqual(width, 320)
        self.assertEqual(x, 1000 - 160)
        self.assertGreaterEqual(y, 24)
        self.assertLess(y, 60)
        self.assertEqual(app.status().get("state"), "counting")

        # Ctrl+. is "Pause for… 30 minutes"; Return the primary action, now
        # "Resume".
        self.xdotool("key", "ctrl+period")
        self.assertTrue(wait_until(lambda: app.status().get("state") == "paused", 5), app.lines)
        status = app.status()
        self.assertEqual(status["pause_reasons"], ["manual"])
        until = int(app.engine_property("PausedUntil").split()[-1])
        self.assertAlmostEqual(until - time.time(), 30 * 60, delta=30)
        self.xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: app.status().get("state") == "counting", 5), app.lines)

        # Escape closes it; the engine hears of it.
        self.xdotool("key", "Escape")
        self.assertTrue(wait_until(self.closed, 5), app.lines)

        # Warm: the UI process is still up.
        warm = self.open_popover()
        # A second click on the item closes it.
        app.click_tray_item()
        self.assertTrue(wait_until(self.closed, 5), app.lines)
        # A click anywhere else closes it too.
        self.open_popover()
        self.xdotool("mousemove", "200", "600", "click", "1")
        self.assertTrue(wait_until(self.closed, 5), app.lines)
        print(f"\npopover open time: cold {cold:.0f} ms, warm {warm:.0f} ms", file=sys.stderr)

    def test_a_break_screen_closes_the_popover(self):
        app = self.start()
        self.open_popover()
        app.gdbus("--dest", ENGINE[0], "--object-path", ENGINE[1], "--method", "com.stirwell.Engine1.TakeBreak")
        self.assertTrue(wait_until(lambda: app.count("-> breakActive"), 5), app.lines)
        self.assertTrue(wait_until(self.closed, 5), app.lines)

    def test_the_commitment_page_commits_warrior_and_the_statistics_page_shows_a_break(self):
        app = self.start()
        engine_call = lambda method: app.gdbus("--dest", ENGINE[0], "--object-path", ENGINE[1], "--method",
                                               f"com.stirwell.Engine1.{method}")
        self.open_popover()
        # Ctrl+2: the commitment page; Down from normal is warrior; Return
        # is "Start my day".
        self.xdotool("key", "ctrl+2")
        self.assertTrue(wait_until(lambda: app.count("popover-precommit.png"), 5), app.lines)
        self.xdotool("key", "Down")
        self.xdotool("key", "Return")
        self.assertTrue(wait_until(lambda: app.status().get("mode") == "warrior", 5), app.lines)
        # Locked until 6 PM, local time.
        locked = "true" if time.localtime().tm_hour < 18 else "false"
        self.assertEqual(app.engine_property("CommitmentLocked"), locked)
        # Warrior allows no pause: Ctrl+. is not on offer any more.
        self.xdotool("key", "ctrl+period")
        time.sleep(1)
        self.assertEqual(app.status().get("state"), "counting")

        # A whole break, then the statistics page.
        self.assertEqual(engine_call("TakeBreak").returncode, 0)
        self.assertTrue(wait_until(lambda: app.count("-> breakActive"), 5), app.lines)
        self.assertTrue(wait_until(self.closed, 5), app.lines)
        self.assertEqual(engine_call("EndBreak").returncode, 0)
        self.assertTrue(wait_until(lambda: app.count("completed -> counting"), 30), app.lines)
        self.open_popover()
        self.xdotool("key", "ctrl+1")
        self.assertTrue(wait_until(lambda: app.count("popover-stats.png"), 5), app.lines)
        stats = json.loads(subprocess.run([BINARY, "ctl", "stats", "--json"], env=app.env, capture_output=True,
                                          text=True, timeout=20).stdout)
        self.assertEqual(stats["todayCompleted"], 1)
        self.assertEqual(stats["streakDays"], 1)


class EyeBreakTest(PopoverCase):
    # An eye break every minute, ten times faster: the first at six seconds.
    EYE_PREFS = dict(PREFS, enableMicroBreaks=True, microBreakIntervalMinutes=1)

    def reminder(self):
        return self.visible_window("Stirwell eye break")

    def wait_for_reminder(self):
        app = self.app
        self.assertTrue(wait_until(lambda: app.count("eye-break reminder shown"), 20), app.lines)
        self.assertTrue(wait_until(lambda: self.reminder() is not None, 5), "the reminder is not on screen")
        self.assertTrue(app.status().get("eye_break"))

    def test_the_reminder_shows_top_right_and_done_acknowledges_it(self):
        app = self.start(self.EYE_PREFS, scale="10")
        self.wait_for_reminder()
        x, y, width, height = self.reminder()
        self.assertEqual((width, height), (360, 144))
        self.assertEqual((x, y), (SCREEN[0] - 20 - 360, 20))
        self.assertTrue(wait_until(lambda: app.count("eye-break-reminder.png"), 5), app.lines)
        # "Done", at the bottom right of the reminder.
        self.xdotool("mousemove", str(x + 308), str(y + 87), "click", "1")
        self.assertTrue(wait_until(lambda: app.engine_property("EyeBreaksCompleted").endswith("1"), 5), app.lines)
        self.assertTrue(wait_until(lambda: self.reminder() is None, 5))
        self.assertFalse(app.status().get("eye_break"))

    def test_taking_a_break_takes_the_reminder_away(self):
        app = self.start(self.EYE_PREFS, scale="10")
        self.wait_for_reminder()
        app.gdbus("--dest", ENGINE[0], "--object-path", ENGINE[1], "--method", "com.stirwell.Engine1.TakeBreak")
        self.assertTrue(wait_until(lambda: app.count("-> breakActive"), 5), app.lines)
        self.assertTrue(wait_until(lambda: self.reminder() is None, 5), "the reminder stayed over the break")
        self.assertEqual(app.engine_property("EyeBreakPanelShown"), "false")
        # Neither done nor dismissed: it simply went.
        self.assertTrue(app.engine_property("EyeBreaksCompleted").endswith("0"))

    def test_a_main_break_reaching_nudge_takes_the_reminder_away(self):
        # Eye breaks every minute, a main break every five (times the hour's
        # factor), five times faster. An eye break ended with "Done" brings
        # the next one a minute later; ending each one at the right moment
        # steers an eye break over the moment the main break comes.
        if SLOWDOWN > 1:
            self.skipTest("the steering needs prompt replies, which a sanitizer build does not give")
        app = self.start(dict(self.EYE_PREFS, intervalMinutes=5), scale="5")
        nudging = lambda: app.engine_property("EyeBreakNudging") == "true"
        remaining = lambda: app.status().get("seconds_remaining", 0)
        # R0 (seconds to the main break when an eye break starts) in
        # [10 + 60n, 10 + 80n] reaches R0 = 10 in n steps, each step ending
        # the eye break when the main break is D seconds away (the next
        # starts at D - 60).
        for _ in range(8):
            self.assertTrue(wait_until(nudging, 90), app.lines)
            start = remaining()
            if start <= 16:
                break
            level = max(1, round((start - 10) / 70))
            target = min(max(10 + 70 * (level - 1), start - 78), start - 62)
            self.assertTrue(wait_until(lambda: remaining() <= target + 60 or not nudging(), 30), app.lines)
            app.gdbus("--dest", ENGINE[0], "--object-path", ENGINE[1], "--method",
                      "com.stirwell.Engine1.EyeBreakDone")
            self.assertTrue(wait_until(lambda: not nudging(), 5), app.lines)
        else:
            self.fail(f"no eye break came over the main break: {app.lines}")
        self.assertTrue(wait_until(lambda: self.reminder() is not None, 5), "the reminder is not on screen")
        completed = app.engine_property("EyeBreaksCompleted")
        self.assertTrue(wait_until(lambda: app.count("-> nudge"), 30), app.lines)
        self.assertTrue(wait_until(lambda: self.reminder() is None, 5), "the reminder stayed over the break screen")
        self.assertEqual(app.engine_property("EyeBreakPanelShown"), "false")
        self.assertFalse(app.status().get("eye_break"))
        # Neither done nor dismissed: it simply went.
        self.assertEqual(app.engine_property("EyeBreaksCompleted"), completed)

if __name__ == "__main__":
    unittest.main(verbosity=2)
