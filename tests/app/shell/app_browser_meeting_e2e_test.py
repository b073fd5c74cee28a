#!/usr/bin/env python3
"""Browser meeting tabs through the real application: Debian's firefox-esr
and chromium, each with a fresh profile in a temporary home and a Google
Meet address in its only tab, on an Xvfb display. No network is needed: the
address fails to load, and the browser records the tab in its session files
all the same. Stirwell runs with its timer diagnostics on; its own log must
show the browser tab signal and a confirmed meeting. With a window manager
the browser is the frontmost application (EWMH); without one the frontmost
application is unknown and every running browser is asked.

A browser that is not installed is skipped with the reason printed. Needs a
session bus (run it inside scripts/with-test-env.sh)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from sway_session import wait_until  # noqa: E402
from xvfb import start_xvfb, stop_xvfb  # noqa: E402

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell"
MEETING = "https://meet.google.com/abc-defg-hij"


class Display:
    def __init__(self, window_manager):
        self.proc, self.name = start_xvfb()
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.name),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def active_window_class(self):
        env = dict(os.environ, DISPLAY=self.name)
        root = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=env, capture_output=True,
                              text=True).stdout
        window = root.split()[-1] if "window id" in root else ""
        if not window or window == "0x0":
            return ""
        return subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=env, capture_output=True,
                              text=True).stdout

    def close(self):
        if self.wm:
            self.wm.terminate()
            try:
                self.wm.wait(5)
            except subprocess.TimeoutExpired:
                self.wm.kill()
        stop_xvfb(self.proc)


class BrowserMeetingTest(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="stirwell-browser-")
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/config",
                        XDG_DATA_HOME=f"{self.home}/data", XDG_CACHE_HOME=f"{self.home}/cache",
                        XDG_RUNTIME_DIR=f"{self.home}/run", XDG_SESSION_TYPE="x11")
        self.env.pop("WAYLAND_DISPLAY", None)
        os.makedirs(f"{self.home}/config/stirwell")
        os.makedirs(f"{self.home}/run", mode=0o700)
        self.procs = []
        self.display = None

    def tearDown(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(5)
        if self.display:
            self.display.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start_browser(self, name, window_manager=True):
        program = shutil.which(name)
        if not program:
            self.skipTest(f"{name} is not installed (scripts/setup.sh installs it)")
        self.display = Display(window_manager)
        env = dict(self.env, DISPLAY=self.display.name)
        if name == "chromium":
            # As root Chromium refuses to start without --no-sandbox.
            args = [program, "--no-sandbox", "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                    "--password-store=basic", MEETING]
            session = lambda: any(f.startswith("Session_") for f in self.listdir(
                f"{self.home}/config/chromium/Default/Sessions"))
        else:
            args = [program, "--new-instance", MEETING]
            session = lambda: any(os.path.exists(f"{root}/{p}/sessionstore-backups/recovery.jsonlz4")
                                  for root in (f"{self.home}/config/mozilla/firefox", f"{self.home}/.mozilla/firefox")
                                  for p in self.listdir(root))
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        # Firefox writes its first session file a few seconds after start,
        # Chromium 2.5 s after the tab opens.
        self.assertTrue(wait_until(session, 40), f"{name} wrote no session file")
        if window_manager:
            self.assertTrue(wait_until(lambda: "WM_CLASS" in self.display.active_window_class(), 10),
                            "the browser window was never activated")

    @staticmethod
    def listdir(path):
        try:
            return os.listdir(path)
        except OSError:
            return []

    def start_stirwell(self):
        prefs = {"onboardingCompleted": True, "calendarReadSystemStore": False, "timerDiagnosticsEnabled": True}
        with open(f"{self.home}/config/stirwell/preferences.json", "w") as f:
            json.dump(prefs, f)
        # Ten Stirwell seconds a second: the 5-second meeting update and
        # start debounce take half a second each.
        proc = subprocess.Popen([BINARY, "--time-scale", "10"], env=dict(self.env, DISPLAY=self.display.name),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        return proc

    def records(self):
        try:
            with open(f"{self.home}/data/Stirwell/timer-diagnostics.jsonl") as f:
                return [json.loads(line) for line in f if line.strip()]
        except (OSError, ValueError):
            return []

    def assert_meeting_through_the_tab(self):
        def confirmed():
            return any(r.get("event") == "meeting.confirmed_started" and r.get("meeting_url_active") == "true"
                       for r in self.records())
        self.assertTrue(wait_until(confirmed, 20),
                        "no meeting confirmed from the browser tab: "
                        + json.dumps([r for r in self.records() if r.get("event", "").startswith("meeting.")]))
        # Only yes/no leaves the reader: no address in the log.
        with open(f"{self.home}/data/Stirwell/timer-diagnostics.jsonl") as f:
            self.assertNotIn("meet.google.com", f.read())

    def assert_doctor_sees(self, browser, frontmost):
        """`stirwell doctor` tells the same from the same parts, and no address."""
        result = subprocess.run([BINARY, "doctor", "--json"], env=dict(self.env, DISPLAY=self.display.name),
                                capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("meet.google.com", result.stdout)
        self.assertNotIn("abc-defg-hij", result.stdout)
        report = json.loads(result.stdout)
        self.assertEqual(report["frontmostApplication"]["applicationId"], frontmost)
        tab = next(s for s in report["meetingSignals"] if s["signal"] == "browser tab")
        self.assertEqual(tab["value"], "yes")
        entry = next(b for b in report["browsers"] if b["browser"] == browser)
        self.assertEqual((entry["running"], entry["sessionFiles"]), (True, "readable"))
        self.assertTrue(report["meeting"]["inMeeting"])

    def test_firefox_frontmost_with_a_meeting_tab_confirms_a_meeting(self):
        self.start_browser("firefox-esr")
        self.start_stirwell()
        self.assert_meeting_through_the_tab()
        self.assert_doctor_sees("firefox", "firefox-esr")

    def test_chromium_frontmost_with_a_meeting_tab_confirms_a_meeting(self):
        self.start_browser("chromium")
        self.start_stirwell()
        self.assert_meeting_through_the_tab()
        self.assert_doctor_sees("chromium", "Chromium")

    def test_without_a_window_manager_every_running_browser_is_asked(self):
        self.start_browser("chromium", window_manager=False)
        self.assertEqual(self.display.active_window_class(), "", "no window manager, no active window")
        self.start_stirwell()
        self.assert_meeting_through_the_tab()
        # Without a window manager, nothing is known to be in front.
        self.assert_doctor_sees("chromium", None)


if __name__ == "__main__":
    unittest.main(verbosity=2)
