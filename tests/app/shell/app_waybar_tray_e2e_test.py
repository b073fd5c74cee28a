#!/usr/bin/env python3
"""Stirwell's tray item in a real StatusNotifierItem host: Debian's Waybar,
with its tray module, on a headless sway run as an unprivileged user with
its own runtime directory, session bus and home. Waybar is the
StatusNotifierWatcher and the host; the item is seen in the bar (grim
captures of the bar with and without Stirwell), and its properties and menu
are read and driven over D-Bus as a host does.

Usage: app_waybar_tray_e2e_test.py STIRWELL_BINARY [unittest arguments]"""
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import sway_session  # noqa: E402
from sway_session import SESSION_USER, collect_lines, read_ppm, session_account, tail, wait_until  # noqa: E402

BINARY = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell")
PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_probe.py")
OUTPUT = "HEADLESS-1"
WIDTH, HEIGHT = 800, 600
BAR_HEIGHT = 32
# Colours neither the desktop nor the bar share with the item's icon: the
# symbol is drawn in near-white, a label as green text on near-black.
BACKGROUND = (255, 0, 255)
BAR = (0x20, 0x40, 0x60)
SYMBOL = (0xF2, 0xF2, 0xF7)
LABEL_TEXT = (0x30, 0xD1, 0x58)
LABEL_PLATE = (0x1C, 0x1C, 0x1E)
WAYBAR_CONFIG = {
    "layer": "top", "position": "top", "height": BAR_HEIGHT, "output": OUTPUT,
    "modules-left": [], "modules-center": [], "modules-right": ["tray"],
    "tray": {"icon-size": 24, "spacing": 4},
}
WAYBAR_STYLE = """* { border: none; border-radius: 0; min-height: 0; font-family: DejaVu Sans; font-size: 12px; }
window#waybar { background: #204060; }
#tray { padding: 0 8px; }
"""
# Debian's own Python has the D-Bus bindings and is readable by the
# session's user.
PYTHON = "/usr/bin/python3"




def near(pixel, colour, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


class WaybarSession(sway_session.SwaySession):
    """Headless sway with one output, a session bus, and Waybar on top."""

    def __init__(self, account):
        super().__init__(account, outputs={OUTPUT: (0, 0, WIDTH, HEIGHT)}, background=BACKGROUND, session_bus=True)
        os.makedirs(f"{self.home}/config/stirwell")
        os.chown(f"{self.home}/config/stirwell", self.uid, self.gid)
        self.waybar_log = f"{self.root}/waybar.log"
        config, style = f"{self.root}/waybar.json", f"{self.root}/waybar.css"
        with open(config, "w") as f:
            json.dump(WAYBAR_CONFIG, f)
        with open(style, "w") as f:
            f.write(WAYBAR_STYLE)
        with open(self.waybar_log, "w") as log:
            self.waybar = self.spawn(["waybar", "-c", config, "-s", style], self.env, stdout=log,
                                     stderr=subprocess.STDOUT)

    def bar(self):
        """The bar's strip of the output as rows of RGB pixels."""
        result = self.run("grim", "-t", "ppm", "-o", OUTPUT, "-")
        if result.returncode != 0:
            raise RuntimeError(f"grim failed: {result.stderr.decode(errors='replace')}")
        width, _, rgb = read_ppm(result.stdout)
        return [[tuple(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                for y in range(BAR_HEIGHT)]

    def probe(self, *args):
        result = self.run(PYTHON, PROBE, *args, timeout=30)
        if result.returncode != 0:
            raise RuntimeError(f"sni_probe {args} failed: {result.stdout.decode()} {result.stderr.decode()}")
        return json.loads(result.stdout.decode().strip().splitlines()[-1])


class Stirwell:
    def __init__(self, session, prefs, *extra):
        self.session = session
        env = dict(session.env, QT_QPA_PLATFORM="wayland", XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway")
        self.prefs_path = f"{session.home}/config/stirwell/preferences.json"
        with open(self.prefs_path, "w") as f:
            json.dump(prefs, f)
        os.chown(self.prefs_path, session.uid, session.gid)
        self.log = f"{session.root}/stirwell.log"
        self.lines = []
        with open(self.log, "w") as log:
            self.proc = session.spawn([BINARY, "--print-states", *extra], env, stdout=subprocess.PIPE, stderr=log,
                                      text=True)
        collect_lines(self.proc.stdout, self.lines)

    def wait_for(self, text, timeout=30):
        return wait_until(lambda: any(text in line for line in list(self.lines)) or self.proc.poll() is not None,
                          timeout) and any(text in line for line in list(self.lines))

    def labels(self):
        """The label texts printed so far, in order."""
        return [line.split('"')[1] for line in list(self.lines) if line.startswith("label ")]


class WaybarTrayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.account = session_account()
        if cls.account is None:
            raise unittest.SkipTest(f"not root and cannot create the unprivileged user {SESSION_USER}")
        for tool in ("sway", "swaymsg", "grim", "wtype", "waybar", "dbus-daemon", PYTHON):
            if not shutil.which(tool):
                raise RuntimeError(f"{tool} is not installed (scripts/setup.sh installs it)")

    def setUp(self):
        self.session = WaybarSession(self.account)
        self.app = None
        # Waybar is up: its bar is drawn and it holds the watcher with a host.
        self.assertTrue(wait_until(self.bar_drawn, 20), f"no bar drawn{self.report()}")
        self.assertTrue(wait_until(self.watcher_ready, 20), f"Waybar holds no StatusNotifierWatcher{self.report()}")

    def tearDown(self):
        if self.app and self.app.proc.poll() is None:
            self.app.proc.kill()
        self.session.close()
        if self.app:
            self.app.proc.stdout.close()

    def report(self):
        text = f"\n--- Waybar log ---\n{tail(self.session.waybar_log)}\n--- sway log ---\n{tail(self.session.sway_log)}"
        if self.app:
            text += "\n--- Stirwell output ---\n" + "\n".join(self.app.lines) + \
                f"\n--- Stirwell log ---\n{tail(self.app.log)}"
        return text

    def bar_drawn(self):
        rows = self.session.bar()
        return sum(near(p, BAR, 8) for p in rows[BAR_HEIGHT // 2]) > WIDTH * 0.9

    def watcher_ready(self):
        try:
            return self.session.probe("items")["host"]
        except RuntimeError:
            return False

    def start(self, prefs, scale="1"):
        self.app = Stirwell(self.session, prefs, "--time-scale", scale)
        self.assertTrue(self.app.wait_for("Stirwell is running", 15), self.report())
        self.assertTrue(self.app.wait_for("tray ready", 15), f"the item was not registered{self.report()}")
        return self.app

    @staticmethod
    def changed_pixels(before, after):
        """(x, y, pixel) of each pixel of the bar that differs."""
        return [(x, y, a) for y, (row_b, row_a) in enumerate(zip(before, after))
                for x, (b, a) in enumerate(zip(row_b, row_a)) if not near(a, b, 16)]

    def test_waybar_shows_the_item_and_the_item_reads_and_quits_over_dbus(self):
        before = self.session.bar()
        # The timer style puts the countdown in the label ("20m").
        app = self.start({"onboardingCompleted": True, "calendarReadSystemStore": False, "intervalMinutes": 20,
                          "menuBarDisplayStyle": "timer"})

        # In the bar: pixels change at the right end, where the tray is,
        # and some are the label's own colours.
        changed = []

        def icon_shown():
            changed[:] = self.changed_pixels(before, self.session.bar())
            return sum(near(p, LABEL_TEXT, 40) for _, _, p in changed) >= 5 \
                and sum(near(p, LABEL_PLATE, 16) for _, _, p in changed) >= 20
        self.assertTrue(wait_until(icon_shown, 20),
                        f"no Stirwell icon in the bar: {len(changed)} pixels changed, "
                        f"first {changed[:10]}{self.report()}")
        # A capture to look at, when asked for one.
        if os.environ.get("STIRWELL_TRAY_CAPTURE"):
            png = self.session.run("grim", "-g", f"0,0 {WIDTH}x{BAR_HEIGHT}", "-t", "png", "-").stdout
            with open(os.environ["STIRWELL_TRAY_CAPTURE"], "wb") as f:
                f.write(png)
        xs = [x for x, _, _ in changed]
        self.assertGreater(min(xs), WIDTH * 0.8, f"the icon is not in the tray at the right: x {min(xs)}..{max(xs)}")
        self.assertLessEqual(max(xs) - min(xs), 40, f"more than one icon's width changed: x {min(xs)}..{max(xs)}")

        # Its properties, as the host reads them.
        props = self.session.probe("props")
        self.assertTrue(wait_until(lambda: app.labels() and app.labels()[-1].endswith("m"), 5), app.lines)
        label = app.labels()[-1]
        self.assertRegex(label, r"^\d+m$", app.lines)
        self.assertEqual(props["XAyatanaLabel"], label, props)
        self.assertEqual((props["Category"], props["Id"], props["Title"], props["Status"]),
                         ("ApplicationStatus", "com.stirwell.app", "Stirwell", "Active"), props)
        self.assertEqual(props["ToolTip"][2], "Stirwell", props)
        # Twenty minutes at most, stretched or shortened by the time of day.
        self.assertRegex(props["ToolTip"][3], r"^Next break in [0-9]+ min$", props)
        self.assertTrue(10 <= int(props["ToolTip"][3].split()[3]) <= 30, props)
        self.assertEqual(props["Menu"], "/MenuBar", props)
        self.assertFalse(props["ItemIsMenu"], props)
        self.assertEqual(props["IconPixmapSizes"], [[22, 22], [32, 32], [48, 48], [64, 64]], props)
        self.assertEqual(props["IconPixmapLengths"], [4 * s * s for s in (22, 32, 48, 64)], props)
        # ARGB in network byte order: alpha first, then red, green, blue;
        # the only opaque pixels of a label are its green text.
        self.assertIsNotNone(props["FirstOpaquePixel"], props)
        self.assertTrue(near(props["FirstOpaquePixel"][1:], LABEL_TEXT, 40), props)

        # The menu: "Take Break Now" only while a break is due.
        layout = self.session.probe("layout")
        self.assertEqual(layout["properties"].get("children-display"), "submenu", layout)
        items = [(c["properties"].get("label"), c["properties"].get("type"), c["properties"].get("visible"))
                 for c in layout["children"]]
        self.assertEqual(items, [("Take Break Now", None, False), (None, "separator", False),
                                 ("Quit Stirwell", None, True)], layout)

        # While the label stands still, hosts are not woken: no signal in
        # three seconds of counting (the label changes once a minute).
        listener = self.session.spawn([PYTHON, PROBE, "signals", "3"], self.session.env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)
        out, err = listener.communicate(timeout=30)
        self.assertEqual(listener.returncode, 0, err)
        self.assertEqual(json.loads(out.strip().splitlines()[-1]), {}, f"signals while nothing changed: {out}")

        # "Quit Stirwell" while counting: the quit guard lets it go.
        self.assertEqual(self.session.probe("click", "Quit Stirwell"), {"clicked": 3})
        self.assertTrue(wait_until(lambda: app.proc.poll() is not None, 10), f"Quit did not quit{self.report()}")
        self.assertEqual(app.proc.returncode, 0, self.report())
        # And the item leaves the bar.
        self.assertTrue(wait_until(lambda: not self.changed_pixels(before, self.session.bar()), 10),
                        f"the icon stayed in the bar after quitting{self.report()}")

    def listen(self, seconds):
        """Counts the item's and its menu's signals for `seconds`, from
        when the listener is ready; returns a function that waits for the
        counts."""
        listener = self.session.spawn([PYTHON, PROBE, "signals", str(seconds)], self.session.env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(listener.stderr.readline().strip(), "listening")

        def counts():
            out, err = listener.communicate(timeout=seconds + 30)
            self.assertEqual(listener.returncode, 0, err)
            return json.loads(out.strip().splitlines()[-1])
        return counts

    def wait_for_icon(self, before, timeout=20):
        changed = []

        def shown():
            changed[:] = self.changed_pixels(before, self.session.bar())
            return sum(near(p, SYMBOL, 24) for _, _, p in changed) >= 10
        self.assertTrue(wait_until(shown, timeout), f"no Stirwell symbol in the bar: {len(changed)} pixels "
                                                    f"changed, first {changed[:10]}{self.report()}")

    def test_hosts_are_told_of_a_change_only_when_the_label_changes(self):
        # Thirty times real speed: the countdown ticks 30 times a second and
        # the label ("20m", "19m", ...) changes every two seconds.
        app = self.start({"onboardingCompleted": True, "calendarReadSystemStore": False, "intervalMinutes": 20,
                          "menuBarDisplayStyle": "timer"}, scale="30")
        finished = self.listen(6)
        labels_before = len(app.labels())
        counts = finished()
        changes = len(app.labels()) - labels_before
        self.assertGreaterEqual(changes, 2, app.lines)
        # One of each per change of the label (its first and last may fall
        # just outside the window), never one per tick.
        for signal in ("XAyatanaNewLabel", "NewIcon", "NewToolTip"):
            self.assertIn(signal, counts, counts)
            self.assertLessEqual(abs(counts[signal] - changes), 1, f"{signal}: {counts}, {changes} label changes")
        self.assertNotIn("LayoutUpdated", counts, counts)
        # The item holds the label the application last printed (it moves
        # on every two seconds: the one before may have just been replaced,
        # and a new one may not have been read from its output yet).
        current = self.session.probe("props")["XAyatanaLabel"]
        self.assertTrue(wait_until(lambda: current in app.labels()[-2:], 5), f"{current} vs {app.labels()}")

    def test_the_item_comes_back_when_the_host_restarts(self):
        before = self.session.bar()
        self.start({"onboardingCompleted": True, "calendarReadSystemStore": False})
        self.wait_for_icon(before)
        # Waybar goes, and with it the watcher; a new one starts and knows
        # nothing of the item until it registers again.
        self.session.waybar.terminate()
        self.session.waybar.wait(10)
        self.assertTrue(wait_until(lambda: not self.watcher_ready(), 10), self.report())
        with open(self.session.waybar_log, "a") as log:
            self.session.waybar = self.session.spawn(
                ["waybar", "-c", f"{self.session.root}/waybar.json", "-s", f"{self.session.root}/waybar.css"],
                self.session.env, stdout=log, stderr=subprocess.STDOUT)
        self.assertTrue(wait_until(self.watcher_ready, 20), self.report())
        self.wait_for_icon(before)
        self.assertEqual(len(self.session.probe("items")["items"]), 1, self.report())
        self.assertEqual(self.session.probe("props")["Title"], "Stirwell")

    def test_the_menu_follows_a_due_break_and_the_quit_guard(self):
        # Typing all along keeps a due break waiting for a pause (up to its
        # three minutes, 12 s at this scale), so the due state can be read.
        typing = threading.Event()

        def type_keys():
            while not typing.is_set():
                self.session.run("wtype", "-k", "Shift_L")
                time.sleep(0.3)
        typist = threading.Thread(target=type_keys, daemon=True)
        typist.start()
        self.addCleanup(typist.join, 10)
        self.addCleanup(typing.set)
        app = self.start({"onboardingCompleted": True, "calendarReadSystemStore": False, "intervalMinutes": 1},
                         scale="15")
        self.assertTrue(app.wait_for("-> due", 30), self.report())
        layout = self.session.probe("layout")
        visible = {c["properties"].get("label", "-"): c["properties"].get("visible") for c in layout["children"]}
        self.assertEqual(visible, {"Take Break Now": True, "-": True, "Quit Stirwell": True}, layout)
        props = self.session.probe("props")
        self.assertEqual((props["XAyatanaLabel"], props["ToolTip"][3]), ("Due", "A break is due"), props)
        # The quit guard refuses while a break is due; the break then starts
        # from the menu. (Events are handled in order: a quit that went
        # ahead would leave no one to start the break.)
        self.session.probe("click", "Quit Stirwell")
        self.session.probe("click", "Take Break Now")
        self.assertTrue(app.wait_for("-> breakActive", 10), self.report())
        self.assertIsNone(app.proc.poll(), self.report())
        typing.set()
        layout = self.session.probe("layout")
        self.assertFalse(layout["children"][0]["properties"]["visible"], layout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
