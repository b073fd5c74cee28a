#!/usr/bin/env python3
"""The real Stirwell binary on a virtual X display with two screens (one
X screen per monitor, which Qt sees as two screens): a break covers both,
Ctrl+Alt+Q removes every panel, the skip challenge from the keyboard, the
quit guard, termination signals, a single instance, and the first-launch
window. Keys are sent with xdotool,
windows are inspected with xwininfo. Needs a session bus (run it inside
scripts/with-test-env.sh)."""
import datetime
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xvfb import start_xvfb, stop_xvfb  # noqa: E402

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell"
SCREENS = [(1280, 800), (1024, 768)]


class Display:
    def __init__(self):
        self.proc, self.name = start_xvfb(SCREENS)

    def close(self):
        stop_xvfb(self.proc)

    def windows(self, title, screen):
        out = subprocess.run(["xwininfo", "-root", "-tree", "-display", f"{self.name}.{screen}"],
                             capture_output=True, text=True).stdout
        return [line.strip() for line in out.splitlines() if f'"{title}"' in line]

    def xdotool(self, *args, screen=0):
        env = dict(os.environ, DISPLAY=f"{self.name}.{screen}")
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=10)


class Stirwell:
    def __init__(self, display, home, prefs, *extra):
        self.home = home
        self.env = dict(os.environ, DISPLAY=display.name + ".0", HOME=home, XDG_CONFIG_HOME=f"{home}/config",
                        XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
                        XDG_RUNTIME_DIR=f"{home}/run", XDG_SESSION_TYPE="x11")
        os.makedirs(f"{home}/config/stirwell", exist_ok=True)
        os.makedirs(f"{home}/run", mode=0o700, exist_ok=True)
        if prefs is not None:
            with open(self.prefs_path, "w") as f:
                json.dump(prefs, f)
        self.lines = []
        self.proc = subprocess.Popen([BINARY, "--print-states", *extra], env=self.env, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    @property
    def prefs_path(self):
        return f"{self.home}/config/stirwell/preferences.json"

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def wait_for(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if any(text in line for line in self.lines):
                return True
            time.sleep(0.05)
        return False

    def run_again(self, *args, display=True):
        """Runs the binary again; without `display`, as from a terminal that
        has no display at all (a text console, ssh)."""
        env = dict(self.env)
        if not display:
            for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
                env.pop(name, None)
        return subprocess.run([BINARY, *args], env=env, capture_output=True, text=True, timeout=15)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(5)
        self.proc.stdout.close()


# Sanitizer builds start and draw several times slower.
SLOWDOWN = 4 if "asan" in os.path.abspath(BINARY) else 1
BREAK_SOON = {"onboardingCompleted": True, "intervalMinutes": 1, "calendarReadSystemStore": False}


def wait_until(predicate, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()


class RealAppCase(unittest.TestCase):
    """A fresh two-screen display and home for each test; the application,
    once started into self.app, is stopped afterwards."""

    def setUp(self):
        self.display = Display()
        self.home = tempfile.mkdtemp(prefix="stirwell-e2e-")
        self.app = None

    def tearDown(self):
        if self.app:
            self.app.stop()
        self.display.close()
        shutil.rmtree(self.home, ignore_errors=True)


class AppTest(RealAppCase):
    def start(self, prefs=BREAK_SOON, scale="30"):
        self.app = Stirwell(self.display, self.home, prefs, "--time-scale", scale)
        self.assertTrue(self.app.wait_for("Stirwell is running", 15), self.app.lines)
        return self.app

    def panels(self):
        return [self.display.windows("Stirwell break", i) for i in range(len(SCREENS))]

    def test_break_covers_every_screen_and_the_emergency_shortcut_removes_them(self):
        app = self.start()
        self.assertTrue(app.wait_for("-> nudge", 40), app.lines)
        # One panel per screen, each as large as its screen.
        self.assertTrue(wait_until(lambda: all(len(p) == 1 for p in self.panels())), self.panels())
        for (w, h), found in zip(SCREENS, self.panels()):
            self.assertIn(f"{w}x{h}+0+0", found[0])

        # The quit guard refuses the user's quit during the break.
        refused = app.run_again("--quit")
        self.assertEqual(refused.returncode, 1, refused.stdout)
        self.assertIn("did not quit: a break is due or under way", refused.stdout)
        self.assertIsNone(app.proc.poll())
        window = self.display.xdotool("search", "--name", "Stirwell break").stdout.split()[0]
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("key", "ctrl+q")
        time.sleep(0.5)
        self.assertIsNone(app.proc.poll(), "Ctrl+Q during a break must be refused")

        # Ctrl+Alt+Q: the break is bypassed and every panel goes.
        self.display.xdotool("key", "ctrl+alt+q")
        self.assertTrue(app.wait_for("-> counting", 5), app.lines)
        self.assertTrue(wait_until(lambda: not any(self.panels())), self.panels())

        # While counting the user's quit is allowed, asked from a terminal
        # without a display.
        asked = app.run_again("--quit", display=False)
        self.assertEqual(asked.returncode, 0, asked.stderr)
        self.assertIn("asked to quit", asked.stdout)
        self.assertTrue(wait_until(lambda: app.proc.poll() is not None, 5))
        self.assertEqual(app.proc.returncode, 0)
        # With nothing running, the answer says so, still without a display.
        alone = app.run_again("--quit", display=False)
        self.assertEqual(alone.returncode, 1, alone.stderr)
        self.assertIn("not running", alone.stdout)

    def test_the_skip_challenge_is_walked_with_the_keyboard(self):
        app = self.start()
        self.assertTrue(app.wait_for("-> nudge", 40), app.lines)
        self.assertTrue(wait_until(lambda: all(len(p) == 1 for p in self.panels())), self.panels())
        window = self.display.xdotool("search", "--name", "Stirwell break").stdout.split()[0]
        self.display.xdotool("windowfocus", "--sync", window)
        # The first skip of the day waits 8 s (under 0.3 s here) for its button.
        time.sleep(0.5)
        # Escape neither skips nor dismisses.
        self.display.xdotool("key", "Escape")
        time.sleep(0.3)
        self.assertFalse(app.wait_for("-> counting", 0), app.lines)
        # Tab goes Start, Snooze, then the skip button; Space presses it.
        self.display.xdotool("key", "Tab", "Tab", "Tab", "space")
        self.assertTrue(app.wait_for("-> counting", 5), app.lines)
        self.assertTrue(wait_until(lambda: not any(self.panels())), self.panels())

        # Skipped, not snoozed (both go back to counting).
        def skips():
            try:
                with open(app.prefs_path) as f:
                    return json.load(f).get("skipFrictionCount")
            except (OSError, ValueError):
                return None
        self.assertTrue(wait_until(lambda: skips() == 1), f"skips counted: {skips()}")

    def test_the_tray_label_follows_a_bypass_that_breaks_the_streak(self):
        # Three compliant days, today's one break among them: a 3-day streak.
        today = datetime.datetime.now(datetime.timezone.utc).date()
        records = {}
        for days_ago, done in ((2, 5), (1, 4), (0, 1)):
            day = (today - datetime.timedelta(days=days_ago)).isoformat()
            records[day] = {"date": day, "mode": "normal", "sessionsCompleted": done, "sessionsDue": done,
                            "sessionsSkipped": 0, "emergencyBypasses": 0}
        os.makedirs(f"{self.home}/data/Stirwell", exist_ok=True)
        with open(f"{self.home}/data/Stirwell/daily-records.json", "w") as f:
            json.dump(records, f)
        app = self.start(prefs=dict(BREAK_SOON, menuBarDisplayStyle="minimal"))
        self.assertTrue(app.wait_for('label figure.walk "3d"', 10), app.lines)
        self.assertTrue(app.wait_for("-> nudge", 40), app.lines)
        self.assertTrue(wait_until(lambda: all(len(p) == 1 for p in self.panels())), self.panels())
        window = self.display.xdotool("search", "--name", "Stirwell break").stdout.split()[0]
        self.display.xdotool("windowfocus", "--sync", window)
        # The bypass counts as a skipped break: 1 of 2 today ends the streak,
        # and the label says so as soon as the countdown is back.
        self.display.xdotool("key", "ctrl+alt+q")
        self.assertTrue(app.wait_for("-> counting", 5), app.lines)

        def labels_since_counting():
            lines = list(app.lines)
            start = next(i for i, line in enumerate(lines) if "-> counting" in line)
            return [line.split(" [t=")[0] for line in lines[start:] if line.startswith("label ")]
        self.assertTrue(wait_until(lambda: labels_since_counting()), app.lines)
        self.assertEqual(labels_since_counting()[-1], 'label figure.walk ""', app.lines)

    def test_termination_signal_during_a_break_ends_promptly_with_files_intact(self):
        app = self.start()
        self.assertTrue(app.wait_for("-> nudge", 40), app.lines)
        app.proc.send_signal(signal.SIGTERM)
        self.assertTrue(wait_until(lambda: app.proc.poll() is not None, 3), "SIGTERM must end Stirwell")
        self.assertEqual(app.proc.returncode, 0)
        with open(app.prefs_path) as f:
            self.assertTrue(json.load(f)["onboardingCompleted"])

    def test_a_second_launch_brings_the_first_forward_and_exits(self):
        app = self.start(prefs={"onboardingCompleted": True, "calendarReadSystemStore": False}, scale="1")
        second = app.run_again()
        self.assertEqual(second.returncode, 0)
        self.assertIn("already running", second.stdout)
        self.assertIsNone(app.proc.poll())

    def test_first_launch_shows_a_window_that_completes_onboarding(self):
        app = self.start(prefs=None, scale="1")
        self.assertTrue(wait_until(lambda: self.display.windows("Welcome to Stirwell", 0), 10))
        window = self.display.xdotool("search", "--name", "Welcome to Stirwell").stdout.split()[0]
        # The window belongs to the UI process, which may still be settling
        # (a sanitizer build is slow): a key that came too early is sent again.
        for _ in range(3):
            self.display.xdotool("windowfocus", "--sync", window)
            self.display.xdotool("key", "Return")
            if wait_until(lambda: not self.display.windows("Welcome to Stirwell", 0), 5 * SLOWDOWN):
                break
        self.assertFalse(self.display.windows("Welcome to Stirwell", 0))
        with open(app.prefs_path) as f:
            self.assertTrue(json.load(f)["onboardingCompleted"])


def children(pid):
    """The processes `pid` started (the UI process, for the engine)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def mapped_libraries(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1].rsplit("/", 1)[-1] for line in f if "/" in line}


class TwoProcessTest(RealAppCase):
    """The engine and the UI process it starts for the screens: each may
    die without leaving the user stuck, and a UI process that cannot start
    leaves the break to a notification. Times are printed."""

    def start(self, binary=BINARY, prefs=BREAK_SOON):
        global BINARY
        saved, BINARY = BINARY, binary
        try:
            self.app = Stirwell(self.display, self.home, prefs, "--time-scale", "30")
        finally:
            BINARY = saved
        self.assertTrue(self.app.wait_for("Stirwell is running", 15), self.app.lines)
        return self.app

    def panel_ids(self):
        return [[line.split()[0] for line in self.display.windows("Stirwell break", i)] for i in range(len(SCREENS))]

    def window_pid(self, window, screen):
        out = subprocess.run(["xprop", "-display", f"{self.display.name}.{screen}", "-id", window, "_NET_WM_PID"],
                             capture_output=True, text=True).stdout
        return int(out.split()[-1]) if "=" in out else None

    def every_screen_covered(self):
        return all(len(ids) == 1 for ids in self.panel_ids())

    def test_the_screens_come_back_when_the_ui_process_is_killed_during_a_block(self):
        app = self.start()
        self.assertTrue(app.wait_for("-> softBlock", 60), app.lines)
        self.assertTrue(wait_until(self.every_screen_covered, 5), self.panel_ids())
        [ui] = children(app.proc.pid)
        os.kill(ui, signal.SIGKILL)
        killed = time.monotonic()
        # Window ids may be handed out again: the windows' owner tells.
        def back():
            ids = self.panel_ids()
            return all(len(found) == 1 for found in ids) and all(
                self.window_pid(found[0], screen) not in (None, ui) for screen, found in enumerate(ids))
        self.assertTrue(wait_until(back, 10), self.panel_ids())
        seconds = time.monotonic() - killed
        print(f"\n  break screens back on every screen {seconds * 1000:.0f} ms after kill -9 of the UI process",
              file=sys.stderr)
        self.assertLess(seconds, 2 * SLOWDOWN)
        self.assertIsNone(app.proc.poll(), "the engine runs on")
        self.assertNotIn(ui, children(app.proc.pid))
        # Still the same break: the engine's state went on, not back.
        self.assertFalse(any("-> counting" in line for line in app.lines), app.lines)

    def test_the_screens_go_when_the_engine_is_killed_during_a_block(self):
        app = self.start()
        self.assertTrue(app.wait_for("-> softBlock", 60), app.lines)
        self.assertTrue(wait_until(self.every_screen_covered, 5), self.panel_ids())
        [ui] = children(app.proc.pid)
        # The engine never maps Qt Quick or Qml, not even with a break up.
        engine_libraries = mapped_libraries(app.proc.pid)
        self.assertFalse([lib for lib in engine_libraries if "Quick" in lib or "Qml" in lib], engine_libraries)
        self.assertTrue([lib for lib in mapped_libraries(ui) if lib.startswith("libQt6Quick")])
        app.proc.kill()
        killed = time.monotonic()
        self.assertTrue(wait_until(lambda: not any(self.panel_ids()), 10), self.panel_ids())
        seconds = time.monotonic() - killed
        print(f"\n  every break screen gone {seconds * 1000:.0f} ms after kill -9 of the engine", file=sys.stderr)
        self.assertLess(seconds, 2 * SLOWDOWN)
        def ended():
            try:
                with open(f"/proc/{ui}/stat") as f:
                    return f.read().split()[2] == "Z"
            except OSError:
                return True
        self.assertTrue(wait_until(ended, 5), "the UI process ends with its engine")

    def lonely_engine(self):
        """The engine alone, without the UI program beside it."""
        lonely = os.path.join(self.home, "bin", "stirwell")
        os.makedirs(os.path.dirname(lonely))
        shutil.copy(BINARY, lonely)
        return lonely

    def test_without_its_ui_process_a_first_launch_still_starts_counting(self):
        # Not yet onboarded; a short interval, so that the break comes due.
        app = self.start(self.lonely_engine(), prefs={"intervalMinutes": 1, "calendarReadSystemStore": False})
        self.assertTrue(app.wait_for("-> due", 30), app.lines)
        self.assertFalse(self.display.windows("Welcome to Stirwell", 0))

    def test_a_ui_process_that_cannot_start_leaves_the_break_to_a_notification(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            self.skipTest("no session bus (run inside scripts/with-test-env.sh)")
        lonely = self.lonely_engine()
        log = os.path.join(self.home, "notifications.log")
        server = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon",
                                   "-l", log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(wait_until(lambda: os.path.exists(log), 10))
            app = self.start(lonely)
            self.assertTrue(app.wait_for("-> nudge", 60), app.lines)
            def logged():
                with open(log) as f:
                    return f.read()
            self.assertTrue(wait_until(lambda: "Notify" in logged(), 10), logged())
            self.assertIn("Movement", logged())
            self.assertFalse(any(self.panel_ids()))
            self.assertIsNone(app.proc.poll(), "the engine runs on")
        finally:
            server.terminate()
            server.wait(5)


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications>
    <!-- An intruder that asks to stay above, as the break screens do. -->
    <application class="Xmessage"><layer>above</layer></application>
  </applications>
</openbox_config>
"""


class XEmbedTrayTest(RealAppCase):
    """An X11 tray that speaks only XEmbed (Debian's trayer), with a session
    bus but no StatusNotifierItem host on it: the item is embedded in it."""

    def start_tray(self):
        if not shutil.which("trayer"):
            self.fail("trayer is not installed (scripts/setup.sh installs it)")
        env = dict(os.environ, DISPLAY=self.display.name + ".0")
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                                 "--height", "24"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(tray.wait, 5)
        self.addCleanup(tray.terminate)
        self.assertTrue(wait_until(lambda: self.tray_children() is not None, 10), "trayer did not start")

    def tray_children(self):
        """Names of the windows inside trayer's panel, or None without one."""
        out = subprocess.run(["xwininfo", "-root", "-tree", "-display", f"{self.display.name}.0"],
                             capture_output=True, text=True).stdout.splitlines()
        for i, line in enumerate(out):
            if '("panel" "trayer")' in line:
                depth = len(line) - len(line.lstrip())
                inside = []
                for nested in out[i + 1:]:
                    if nested.strip() and len(nested) - len(nested.lstrip()) <= depth:
                        break
                    match = re.search(r'0x[0-9a-f]+ "([^"]*)": \("', nested)
                    if match:
                        inside.append(match.group(1))
                return inside
        return None

    def test_an_xembed_tray_gets_the_item(self):
        self.start_tray()
        self.app = Stirwell(self.display, self.home, {"onboardingCompleted": True, "calendarReadSystemStore": False})
        self.assertTrue(self.app.wait_for("Stirwell is running", 15), self.app.lines)
        self.assertTrue(self.app.wait_for("tray ready", 1), self.app.lines)
        self.assertTrue(wait_until(lambda: "stirwell" in (self.tray_children() or []), 10),
                        f"no Stirwell icon embedded in the tray: {self.tray_children()}")
        # The XEmbed icon is QtWidgets' own, loaded for this tray.
        self.assertTrue([lib for lib in mapped_libraries(self.app.proc.pid) if lib.startswith("libQt6Widgets")])

    def test_without_any_tray_no_item_is_made(self):
        self.app = Stirwell(self.display, self.home, {"onboardingCompleted": True, "calendarReadSystemStore": False})
        self.assertTrue(self.app.wait_for("Stirwell is running", 15), self.app.lines)
        # The item would have been made before the launch finished.
        self.assertFalse(any("tray ready" in line for line in self.app.lines), self.app.lines)
        self.assertIsNone(self.app.proc.poll())
        # Nothing needs QtWidgets here: it is never mapped.
        widgets = [lib for lib in mapped_libraries(self.app.proc.pid) if "Widgets" in lib]
        self.assertEqual(widgets, [])


class StackingTest(RealAppCase):
    """Under a window manager (openbox on the first screen) the break screen
    stays above other windows: a window that maps above it, takes the
    keyboard, or is raised later is covered again within two seconds."""

    def setUp(self):
        super().setUp()
        self.others = []
        rc = os.path.join(self.home, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        env = dict(os.environ, DISPLAY=self.display.name + ".0")
        self.wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", rc], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertTrue(wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.xprop_root(
            "_NET_SUPPORTING_WM_CHECK"), 10), "openbox did not start")

    def tearDown(self):
        for proc in self.others:
            proc.kill()
            proc.wait(5)
        if self.app:
            self.app.stop()
            self.app = None
        self.wm.terminate()
        self.wm.wait(5)
        super().tearDown()

    def xprop_root(self, prop):
        return subprocess.run(["xprop", "-display", self.display.name + ".0", "-root", prop],
                              capture_output=True, text=True).stdout

    def stacking(self):
        """Client windows of the first screen, bottom to top."""
        out = self.xprop_root("_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]

    def window_ids(self, *search):
        return [int(w) for w in self.display.xdotool("search", *search).stdout.split()]

    def break_is_on_top(self, panel, intruder):
        order = self.stacking()
        return panel in order and intruder in order and order.index(panel) > order.index(intruder)

    def test_break_screen_is_kept_above_windows_raised_over_it(self):
        self.app = Stirwell(self.display, self.home, BREAK_SOON, "--time-scale", "30")
        self.assertTrue(self.app.wait_for("Stirwell is running", 15), self.app.lines)
        self.assertTrue(self.app.wait_for("-> nudge", 40), self.app.lines)
        self.assertTrue(wait_until(lambda: self.window_ids("--name", "Stirwell break")), "no break screen")
        panel = self.window_ids("--name", "Stirwell break")[0]
        self.assertTrue(wait_until(lambda: panel in self.stacking(), 5), self.stacking())
        state = self.xprop_state(panel)
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertIn("_NET_WM_STATE_FULLSCREEN", state)

        # A window of the same "above" layer maps on top and takes the keyboard.
        env = dict(os.environ, DISPLAY=self.display.name + ".0")
        self.others.append(subprocess.Popen(["xmessage", "-name", "intruder", "intruder"], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.assertTrue(wait_until(lambda: self.window_ids("--class", "Xmessage"), 5), "xmessage did not map")
        intruder = self.window_ids("--class", "Xmessage")[0]
        self.assertTrue(wait_until(lambda: intruder in self.stacking(), 5))
        self.assertTrue(wait_until(lambda: self.break_is_on_top(panel, intruder), 2), self.stacking())

        # Raised again later, without taking the keyboard.
        for attempt in range(3):
            self.display.xdotool("windowraise", str(intruder))
            self.assertTrue(wait_until(lambda: self.break_is_on_top(panel, intruder), 2),
                            f"raise {attempt + 1}: {self.stacking()}")

        # Activated by the user: the break screen takes the keyboard back.
        self.display.xdotool("windowactivate", str(intruder))
        self.assertTrue(wait_until(lambda: self.break_is_on_top(panel, intruder), 2), self.stacking())
        self.assertTrue(wait_until(lambda: self.active_window() == panel, 2), hex(self.active_window()))

        # Once the break is over the break screen goes and leaves the rest.
        self.display.xdotool("key", "ctrl+alt+q")
        self.assertTrue(self.app.wait_for("-> counting", 5), self.app.lines)
        self.assertTrue(wait_until(lambda: panel not in self.stacking(), 5), self.stacking())
        self.assertIn(intruder, self.stacking())

    def xprop_state(self, window):
        return subprocess.run(["xprop", "-display", self.display.name + ".0", "-id", str(window), "_NET_WM_STATE"],
                              capture_output=True, text=True).stdout

    def active_window(self):
        found = re.findall(r"0x[0-9a-fA-F]+", self.xprop_root("_NET_ACTIVE_WINDOW"))
        return int(found[0], 16) if found else 0


class FadeTest(RealAppCase):
    """The break screens fade in over 1.5 s. Where a compositing manager draws
    the screen (xcompmgr on the first X screen here), the window itself
    fades: its _NET_WM_WINDOW_OPACITY steps up from 0 to opaque. Without one
    (the second X screen) the window stays opaque and only its content fades."""

    def setUp(self):
        super().setUp()
        if not shutil.which("xcompmgr"):
            self.skipTest("xcompmgr is not installed")
        self.compositor = subprocess.Popen(["xcompmgr"], env=dict(os.environ, DISPLAY=self.display.name + ".0"),
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.compositor.wait, 5)
        self.addCleanup(self.compositor.terminate)
        # xcompmgr announces itself by owning the compositing selection.
        self.assertTrue(wait_until(self.composited, 10), "xcompmgr did not take _NET_WM_CM_S0")

    def composited(self):
        probe = ("import sys\nfrom ctypes import *\nx = CDLL('libX11.so.6')\n"
                 "x.XOpenDisplay.restype = c_void_p\nx.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]\n"
                 "x.XGetSelectionOwner.argtypes = [c_void_p, c_ulong]\nd = x.XOpenDisplay(None)\n"
                 "sys.exit(0 if d and x.XGetSelectionOwner(d, x.XInternAtom(d, b'_NET_WM_CM_S0', 0)) else 1)\n")
        return subprocess.run([sys.executable, "-c", probe],
                              env=dict(os.environ, DISPLAY=self.display.name + ".0")).returncode == 0

    def opacity(self, window, screen):
        out = subprocess.run(["xprop", "-display", f"{self.display.name}.{screen}", "-id", window,
                              "_NET_WM_WINDOW_OPACITY"], capture_output=True, text=True).stdout
        found = re.search(r"= (\d+)", out)
        return int(found.group(1)) if found else None

    def test_the_window_itself_fades_where_a_compositor_draws_it(self):
        self.app = Stirwell(self.display, self.home, BREAK_SOON, "--time-scale", "30")
        ids = lambda screen: [l.split()[0] for l in self.display.windows("Stirwell break", screen)]
        self.assertTrue(wait_until(lambda: ids(0) and ids(1), 60), self.app.lines)
        composited, plain = ids(0)[0], ids(1)[0]
        seen, plain_seen = [], set()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            seen.append(self.opacity(composited, 0))
            plain_seen.add(self.opacity(plain, 1))
            if seen[-1] == 0xFFFFFFFF:
                break
        steps = [v for v in seen if v is not None]
        self.assertEqual(steps[-1] if steps else None, 0xFFFFFFFF, f"{len(seen)} readings, the last {seen[-5:]}")
        self.assertEqual(steps, sorted(steps), "the opacity only goes up while fading in")
        # Readings are a few tens of milliseconds apart: a 1.5 s fade is seen
        # in between, however busy the machine.
        self.assertGreaterEqual(len({v for v in steps if 0 < v < 0xFFFFFFFF}), 2, steps)
        self.assertEqual(plain_seen, {None}, "without a compositor the window stays opaque")

        # The emergency bypass fades the window out (0.3 s) before it goes.
        self.display.xdotool("key", "--window", composited, "ctrl+alt+q")
        self.assertTrue(self.app.wait_for("-> counting", 5), self.app.lines)
        falling = []
        while ids(0) and len(falling) < 200:
            falling.append(self.opacity(composited, 0))
        steps = [v for v in falling if v is not None]
        self.assertEqual(steps, sorted(steps, reverse=True), steps)


class MomentsTest(RealAppCase):
    """--print-states stamps each state change and the first frame of the
    break screen on every screen, in milliseconds since start, for
    scripts/measure-app.sh."""

    def test_state_changes_and_first_frames_are_stamped(self):
        self.app = Stirwell(self.display, self.home, BREAK_SOON, "--time-scale", "30")
        self.assertTrue(self.app.wait_for("-> nudge", 40), self.app.lines)
        frames = lambda: [l for l in self.app.lines if "overlay first frame on" in l]
        self.assertTrue(wait_until(lambda: len(frames()) == len(SCREENS), 10), self.app.lines)

        def stamp(line):
            found = re.search(r"\[t=([0-9.]+) ms\]$", line)
            self.assertIsNotNone(found, line)
            return float(found.group(1))

        self.assertTrue(any(l.startswith("moments count from monotonic ") for l in self.app.lines), self.app.lines)
        running = stamp(next(l for l in self.app.lines if "Stirwell is running" in l))
        nudge = stamp(next(l for l in self.app.lines if "-> nudge" in l))
        self.assertLess(running, nudge)
        for i, (w, h) in enumerate(SCREENS):
            line = next((l for l in frames() if f"screen {i + 1} of {len(SCREENS)} " in l), None)
            self.assertIsNotNone(line, frames())
            self.assertIn(f" {w}x{h}+0+0 ", line)
            self.assertGreater(stamp(line), nudge)
        # Once per panel: later frames (the fade) print nothing.
        time.sleep(1)
        self.assertEqual(len(frames()), len(SCREENS), frames())


if __name__ == "__main__":
    unittest.main(verbosity=2)
