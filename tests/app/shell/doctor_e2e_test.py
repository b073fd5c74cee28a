#!/usr/bin/env python3
"""`stirwell doctor` as a user runs it: on an Xvfb display with a window
manager, a notification server and a window in front; on headless sway
(run as an unprivileged user, with Stirwell's own first-launch window in
front); and with no display and no session bus at all. Each run must finish
with a complete report, in JSON and as text; the time each took is printed,
not asserted. Needs a session bus for the X11 case (run it inside
scripts/with-test-env.sh)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

BINARY = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import sway_session  # noqa: E402
from sway_session import session_account, tail, wait_until  # noqa: E402
from xvfb import start_xvfb, stop_xvfb  # noqa: E402

SIGNALS = ["camera", "microphone", "meeting app", "fullscreen", "calendar", "screen sharing", "browser tab"]


def run_doctor(env, *args, **kwargs):
    started = time.monotonic()
    result = subprocess.run([BINARY, "doctor", *args], env=env, capture_output=True, text=True, timeout=20,
                            **kwargs)
    seconds = time.monotonic() - started
    print(f"\n  stirwell doctor {' '.join(args)}: {seconds * 1000:.0f} ms", file=sys.stderr)
    return result


class DoctorChecks:
    def assert_complete(self, report):
        for key in ("session", "idle", "lockAndSleep", "notifications", "tray", "sound", "meetingSignals",
                    "browsers", "frontmostApplication", "calendars", "meeting"):
            self.assertIn(key, report)
        self.assertEqual([s["signal"] for s in report["meetingSignals"]], SIGNALS)
        for entry in report["meetingSignals"]:
            self.assertIn(entry["value"], ("yes", "no", "unknown"), entry)
            self.assertTrue(entry["backend"], entry)
        self.assertIn("confidence", report["meeting"])
        self.assertIsInstance(report["meeting"]["inMeeting"], bool)

    def check_text(self, env, **kwargs):
        text = run_doctor(env, **kwargs)
        self.assertEqual(text.returncode, 0, text.stderr)
        for heading in ("Session", "Idle", "Notifications", "Tray", "Meeting signals", "Browsers", "Calendars",
                        "Meeting now"):
            self.assertIn(heading, text.stdout)
        return text.stdout


class X11DoctorTest(unittest.TestCase, DoctorChecks):
    def setUp(self):
        self.procs = []
        self.home = tempfile.mkdtemp(prefix="stirwell-doctor-")
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/config",
                        XDG_DATA_HOME=f"{self.home}/data", XDG_CACHE_HOME=f"{self.home}/cache",
                        XDG_RUNTIME_DIR=f"{self.home}/run", XDG_SESSION_TYPE="x11",
                        XDG_CURRENT_DESKTOP="openbox")
        # A runtime directory of its own: with the shared one, a Stirwell
        # started by a test running alongside holds the single-instance
        # socket, and the one started here would only wake it and exit.
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.xvfb, self.env["DISPLAY"] = start_xvfb()

    def spawn(self, args, stderr_path=None, **kwargs):
        proc = subprocess.Popen(args, env=getattr(self, "env", None), stdout=subprocess.DEVNULL,
                                stderr=open(stderr_path, "w") if stderr_path else subprocess.DEVNULL, **kwargs)
        self.procs.append(proc)
        return proc

    def tearDown(self):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        stop_xvfb(self.xvfb)
        shutil.rmtree(self.home, ignore_errors=True)

    def active_window(self):
        out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=self.env, capture_output=True,
                             text=True).stdout
        return out.split()[-1] if "window id" in out else ""

    def test_report_on_x11_with_a_window_manager(self):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            self.skipTest("no session bus (run inside scripts/with-test-env.sh)")
        # The window manager first: a window mapped before it runs is adopted
        # unfocused, and it cannot be activated until it does. On a loaded
        # machine openbox has now and then not come up at all: it is started
        # again then.
        wm_ready = lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True, text=True).stdout
        attempts = []
        for attempt in range(3):
            openbox = self.spawn(["openbox"], stderr_path=f"{self.home}/openbox.log")
            if wait_until(wm_ready, 10):
                break
            attempts.append(f"attempt {attempt + 1}: exit status {openbox.poll()}, said: "
                            + tail(f"{self.home}/openbox.log"))
            openbox.kill()
            openbox.wait(5)
        self.assertTrue(wm_ready(), "openbox did not start:\n" + "\n".join(attempts))
        # The system interpreter, which has python-dbusmock.
        self.spawn(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"])
        # Stirwell's own first-launch window (shown by its UI process) in
        # front. Openbox now and then leaves a new window unfocused on a
        # loaded machine; the test is about what the doctor reports of the
        # window in front, so put it there when the window manager did not.
        self.spawn([BINARY])
        deadline = time.monotonic() + 30
        while self.active_window() in ("", "0x0") and time.monotonic() < deadline:
            subprocess.run(["xdotool", "search", "--name", "Welcome to Stirwell", "windowactivate"],
                           env=self.env, capture_output=True, timeout=15)
            time.sleep(0.5)
        self.assertNotIn(self.active_window(), ("", "0x0"),
                         "the first-launch window never came to front; openbox said:\n"
                         + tail(f"{self.home}/openbox.log"))
        window_class = subprocess.run(["xprop", "-id", self.active_window(), "WM_CLASS"], env=self.env,
                                      capture_output=True, text=True).stdout.split('"')[-2]
        notifications_up = lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.Notifications"],
            capture_output=True, text=True).stdout.rstrip().endswith("true")
        self.assertTrue(wait_until(notifications_up, 15), "the notification server did not start")

        result = run_doctor(self.env, "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout)
        self.assert_complete(report)
        self.assertEqual(report["session"]["display"], "x11")
        self.assertEqual(report["session"]["desktop"], "openbox")
        self.assertEqual(report["idle"]["source"], "x11-screensaver")
        self.assertIn({"source": "mutter", "works": False}, report["idle"]["probed"])
        self.assertIsNotNone(report["idle"]["idleSeconds"])
        self.assertIsNotNone(report["notifications"]["server"])
        self.assertIn("body", report["notifications"]["capabilities"])
        self.assertEqual(report["frontmostApplication"],
                         {"backend": "x11-ewmh", "applicationId": window_class})
        fullscreen = next(s for s in report["meetingSignals"] if s["signal"] == "fullscreen")
        self.assertEqual(fullscreen["value"], "no")
        # Nothing is in a meeting here.
        self.assertFalse(report["meeting"]["inMeeting"])

        text = self.check_text(self.env)
        self.assertIn(f"{window_class} (x11-ewmh)", text)

    def test_report_without_a_display_or_a_session_bus(self):
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env["XDG_SESSION_TYPE"] = "tty"
        env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={self.home}/no-system-bus"
        result = run_doctor(env, "--json")
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout)
        self.assert_complete(report)
        self.assertEqual(report["session"]["display"], "none")
        self.assertEqual(report["idle"]["source"], "none")
        self.assertIsNone(report["idle"]["idleSeconds"])
        self.assertIsNone(report["frontmostApplication"]["applicationId"])
        self.assertIsNone(report["notifications"]["server"])
        self.check_text(env)

    def test_a_wrong_argument_is_refused(self):
        result = run_doctor(self.env, "--bogus")
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage", result.stderr)


class SwayDoctorTest(unittest.TestCase, DoctorChecks):
    def setUp(self):
        account = session_account()
        if account is None:
            self.skipTest("not root and no unprivileged user to run sway as")
        for tool in ("sway", "swaymsg", "wtype", "dbus-daemon"):
            if not shutil.which(tool):
                self.skipTest(f"{tool} is not installed (scripts/setup.sh installs it)")
        self.session = sway_session.SwaySession(account, session_bus=True)
        self.env = dict(self.session.env, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway",
                        QT_QPA_PLATFORM="wayland")

    def tearDown(self):
        self.session.close()

    def focused_app_id(self):
        found = []

        def walk(node):
            if node.get("focused") and node.get("app_id"):
                found.append(node["app_id"])
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.session.swaymsg("get_tree"))
        return found[0] if found else None

    def test_report_on_sway(self):
        # Stirwell's first-launch window, a native Wayland window, in front.
        log = f"{self.session.root}/stirwell.log"
        with open(log, "w") as out:
            self.session.spawn([BINARY], self.env, stdout=out, stderr=subprocess.STDOUT)
        self.assertTrue(wait_until(lambda: self.focused_app_id() == "com.stirwell.app", 20),
                        f"the first-launch window did not come to front:\n{tail(log)}")

        result = run_doctor(self.env, "--json", cwd=self.session.root, **self.session.as_user())
        self.assertEqual(result.returncode, 0, result.stderr)
        report = json.loads(result.stdout)
        self.assert_complete(report)
        self.assertEqual(report["session"]["display"], "wayland")
        self.assertEqual(report["session"]["desktop"], "sway")
        # sway 1.7 offers KDE's idle protocol; later ones ext-idle-notify.
        self.assertIn(report["idle"]["source"], ("wayland-kde-idle", "wayland-ext-idle-notify"))
        self.assertEqual(report["frontmostApplication"],
                         {"backend": "wayland-wlr-foreign-toplevel", "applicationId": "com.stirwell.app"})
        fullscreen = next(s for s in report["meetingSignals"] if s["signal"] == "fullscreen")
        self.assertEqual(fullscreen["value"], "unknown", "XWayland is off: no window tells")
        text = self.check_text(self.env, cwd=self.session.root, **self.session.as_user())
        self.assertIn("com.stirwell.app (wayland-wlr-foreign-toplevel)", text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
