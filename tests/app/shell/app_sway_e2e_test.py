#!/usr/bin/env python3
"""The real Stirwell binary on Wayland: a headless sway with two outputs of
different sizes side by side, run as an unprivileged user (sway refuses to run
as root) with its own runtime directory, session bus and home. A break covers
each output with one full-screen panel, the skip challenge is walked through
with the keyboard, the keyboard starts a break that runs to its end,
Ctrl+Alt+Q removes every panel and restarts the countdown, the quit guard
refuses a quit during a break and allows it while counting, a termination
signal during a break ends the process with its files intact, and a tray host
that appears after launch gets Stirwell's item.

Windows are inspected with `swaymsg -t get_tree`, outputs are captured with
grim and keys are typed with wtype, all as the session's user.

Usage: app_sway_e2e_test.py STIRWELL_BINARY [unittest arguments]"""
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import sway_session  # noqa: E402
from sway_session import SESSION_USER, collect_lines, read_ppm, session_account, tail, wait_until  # noqa: E402

BINARY = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/src/app/stirwell")
# Sanitizer builds start and draw several times slower.
SLOWDOWN = 4 if "asan" in BINARY else 1
# Side by side, of different sizes, the second one not at the origin.
OUTPUTS = {"HEADLESS-1": (0, 0, 1280, 800), "HEADLESS-2": (1280, 0, 1024, 768)}
# A colour no break screen uses, so a capture of the bare desktop is told
# apart from one of a panel.
BACKGROUND = (255, 0, 255)
PANEL_TITLE = "Stirwell break"
# On sway 1.7 idle time comes from KDE's older idle protocol, whose first
# notice arrives after five real seconds without input, so a due break waits
# at most that long for a pause in typing (and never more than its three
# minutes, 12 s at this scale). A nudge lasts 8 s before the block, and a
# one-minute countdown 4 s.
TIME_SCALE = "15"
# The ring around the control that has the keyboard.
FOCUS_RING = (0x64, 0xd2, 0xff)
BREAK_SOON = {"onboardingCompleted": True, "intervalMinutes": 1, "calendarReadSystemStore": False}
TRAY_HOST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_watcher.py")




class SwaySession(sway_session.SwaySession):
    """Headless sway with the two outputs, a private session bus and a home
    for Stirwell's files, all owned by one user."""

    def __init__(self, account):
        super().__init__(account, outputs=OUTPUTS, background=BACKGROUND, session_bus=True)
        path = f"{self.home}/config/stirwell"
        os.makedirs(path)
        os.chown(path, self.uid, self.gid)

    def windows(self, title):
        """Every window titled `title` as (output name, rect, fullscreen mode, focused, pid)."""
        found = []

        def walk(node, output):
            if node.get("type") == "output":
                output = node["name"]
            if node.get("pid") and node.get("name") == title:
                rect = node["rect"]
                found.append((output, (rect["x"], rect["y"], rect["width"], rect["height"]),
                              node.get("fullscreen_mode"), node.get("focused"), node.get("pid")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child, output)

        walk(self.swaymsg("get_tree"), None)
        return found

    def capture(self, output):
        """Output `output` as (width, height, RGB bytes)."""
        result = self.run("grim", "-t", "ppm", "-o", output, "-")
        if result.returncode != 0:
            raise RuntimeError(f"grim -o {output} failed: {result.stderr.decode(errors='replace')}")
        return read_ppm(result.stdout)

    def type_keys(self, *args):
        result = self.run("wtype", *args)
        if result.returncode != 0:
            raise RuntimeError(f"wtype {args} failed: {result.stderr.decode(errors='replace')}")


class Stirwell:
    """The application running in the session, with its printed states."""

    def __init__(self, session, prefs, *extra):
        self.session = session
        self.env = dict(session.env, QT_QPA_PLATFORM="wayland", XDG_SESSION_TYPE="wayland",
                        XDG_CURRENT_DESKTOP="sway")
        if prefs is not None:
            with open(self.prefs_path, "w") as f:
                json.dump(prefs, f)
            os.chown(self.prefs_path, session.uid, session.gid)
        self.log = f"{session.root}/stirwell.log"
        self.lines = []
        with open(self.log, "w") as log:
            self.proc = session.spawn([BINARY, "--print-states", *extra], self.env, stdout=subprocess.PIPE,
                                      stderr=log, text=True)
        collect_lines(self.proc.stdout, self.lines)

    @property
    def prefs_path(self):
        return f"{self.session.home}/config/stirwell/preferences.json"

    def count(self, text):
        return sum(text in line for line in list(self.lines))

    def wait_for(self, text, timeout=30, occurrence=1):
        return wait_until(lambda: self.count(text) >= occurrence or self.proc.poll() is not None, timeout) \
            and self.count(text) >= occurrence

    def run_again(self, *args):
        return self.session.run(BINARY, *args, timeout=15)

    def preference(self, key):
        try:
            with open(self.prefs_path) as f:
                return json.load(f).get(key)
        except (OSError, ValueError):
            return None

    def report(self):
        return (f"\n--- Stirwell output ---\n" + "\n".join(self.lines)
                + f"\n--- Stirwell log ---\n{tail(self.log)}"
                + f"\n--- sway log ---\n{tail(self.session.sway_log)}")


class SwayAppTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.account = session_account()
        if cls.account is None:
            raise unittest.SkipTest(f"not root and cannot create the unprivileged user {SESSION_USER}")
        for tool in ("sway", "swaymsg", "grim", "wtype", "dbus-daemon"):
            if not shutil.which(tool):
                raise RuntimeError(f"{tool} is not installed (scripts/setup.sh installs it)")

    def setUp(self):
        self.session = SwaySession(self.account)
        self.app = None

    def tearDown(self):
        if self.app and self.app.proc.poll() is None:
            self.app.proc.kill()
        self.session.close()
        if self.app:
            self.app.proc.stdout.close()

    def start(self, prefs=BREAK_SOON, scale=TIME_SCALE):
        self.app = Stirwell(self.session, prefs, "--time-scale", scale)
        self.assertTrue(self.app.wait_for("Stirwell is running", 15), self.app.report())
        return self.app

    def wait_for_state(self, state, timeout=40, occurrence=1):
        self.assertTrue(self.app.wait_for(f"-> {state}", timeout, occurrence),
                        f"no change to {state} (occurrence {occurrence}){self.app.report()}")

    def panels(self):
        return self.session.windows(PANEL_TITLE)

    def assert_one_panel_per_output(self):
        """One full-screen panel on each output, as large as that output."""
        def placed():
            panels = self.panels()
            return len(panels) == len(OUTPUTS) and {p[0] for p in panels} == set(OUTPUTS) \
                and all(p[1] == OUTPUTS[p[0]] and p[2] == 1 for p in panels)
        self.assertTrue(wait_until(placed, 10),
                        f"expected one full-screen panel per output {OUTPUTS}, got {self.panels()}{self.app.report()}")
        # The keyboard goes to a panel: the shortcut and the controls need it.
        self.assertTrue(wait_until(lambda: any(p[3] for p in self.panels()), 5),
                        f"no panel has the keyboard: {self.panels()}{self.app.report()}")

    def assert_panels_gone(self):
        self.assertTrue(wait_until(lambda: not self.panels(), 5),
                        f"panels left after the break ended: {self.panels()}{self.app.report()}")

    def assert_break_screen_shown(self, output):
        """The output shows a break screen, not the desktop: dark, no
        background colour, and something drawn on it (text, buttons)."""
        def stats():
            width, height, rgb = self.session.capture(output)
            pixels = width * height
            step = 3 * 7  # every 7th pixel is plenty
            samples = [tuple(rgb[i:i + 3]) for i in range(0, len(rgb) - 2, step)]
            background = sum(s == BACKGROUND for s in samples) / len(samples)
            mean = sum(sum(s) for s in samples) / (3 * len(samples))
            bright = sum(min(s) > 200 for s in samples) / len(samples)
            return (width, height), pixels, background, mean, bright

        def shown():
            size, _, background, mean, bright = stats()
            return size == OUTPUTS[output][2:] and background < 0.001 and mean < 60 and bright > 0.0005

        # The panel fades in over 1.5 s.
        self.assertTrue(wait_until(shown, 8), f"{output} does not show a break screen: size, pixels, "
                                               f"background share, mean, bright share = {stats()}{self.app.report()}")

    def pixels_near(self, output, colour, tolerance=24):
        _, _, rgb = self.session.capture(output)
        r, g, b = colour
        return sum(abs(rgb[i] - r) <= tolerance and abs(rgb[i + 1] - g) <= tolerance
                   and abs(rgb[i + 2] - b) <= tolerance for i in range(0, len(rgb) - 2, 3))

    def test_break_covers_each_output_and_the_keyboard_walks_the_skip_challenge(self):
        app = self.start()
        self.wait_for_state("nudge")
        self.assert_one_panel_per_output()
        for output in OUTPUTS:
            self.assert_break_screen_shown(output)

        # Escape neither skips nor dismisses.
        self.session.type_keys("-k", "Escape")
        time.sleep(0.5)
        self.assertEqual(app.count("-> counting"), 0, app.report())
        self.assertEqual(len(self.panels()), len(OUTPUTS))

        # Today's first skip: after an 8 s wait, a single button. Tab goes
        # Start, Snooze, then the skip button; Space presses it.
        self.wait_out_skip_wait(8)
        self.session.type_keys("-k", "Tab", "-k", "Tab", "-k", "Tab")
        # The focus is visible: a ring on the panel that has the keyboard only.
        focused = [p[0] for p in self.panels() if p[3]]
        self.assertTrue(wait_until(lambda: self.pixels_near(focused[0], FOCUS_RING) > 100, 3),
                        f"no focus ring on {focused}: {self.pixels_near(focused[0], FOCUS_RING)} pixels")
        for output in set(OUTPUTS) - set(focused):
            self.assertLess(self.pixels_near(output, FOCUS_RING), 20, output)
        self.session.type_keys("-k", "space")
        self.wait_for_state("counting", 5)
        self.assert_panels_gone()
        self.assert_skips_counted(1)

        # The second asks to type a phrase after a 12 s wait: Tab to the
        # field and type it. Return in the field does nothing by itself;
        # Tab to the button and Space confirm.
        self.wait_for_state("nudge", 40, occurrence=2)
        self.assert_one_panel_per_output()
        self.wait_out_skip_wait(12)
        self.session.type_keys("-k", "Tab", "-k", "Tab", "-k", "Tab", "skip", "-k", "Return")
        time.sleep(0.5)
        self.assertEqual(app.count("-> counting"), 1, app.report())
        self.assertEqual(self.app.preference("skipFrictionCount"), 1, app.report())
        self.session.type_keys("-k", "Tab", "-k", "space")
        self.wait_for_state("counting", 5, occurrence=2)
        self.assert_panels_gone()
        self.assert_skips_counted(2)

    @staticmethod
    def wait_out_skip_wait(seconds):
        """The skip controls appear after `seconds` of Stirwell time."""
        time.sleep(seconds / float(TIME_SCALE) + 0.5)

    def assert_skips_counted(self, skips):
        """The break was skipped (Snooze also goes back to counting)."""
        self.assertTrue(wait_until(lambda: self.app.preference("skipFrictionCount") == skips, 5),
                        f"skips counted: {self.app.preference('skipFrictionCount')}, expected {skips}; "
                        f"snoozes left: {self.app.preference('snoozeBudgetRemaining')}{self.app.report()}")

    def test_the_keyboard_starts_the_break_which_runs_to_its_end(self):
        self.start()
        self.wait_for_state("nudge")
        self.assert_one_panel_per_output()
        # Tab to Start, Return presses it. A Tab sent before the panel has
        # taken the keyboard is lost (a slow build shows its first frame
        # seconds after the nudge), so each Tab waits for the ring that
        # shows it arrived.
        focused = [p[0] for p in self.panels() if p[3]]
        for _ in range(3):
            self.session.type_keys("-k", "Tab")
            if wait_until(lambda: self.pixels_near(focused[0], FOCUS_RING) > 100, 5):
                break
        self.session.type_keys("-k", "Return")
        self.wait_for_state("breakActive", 10)
        self.assert_one_panel_per_output()
        self.wait_for_state("completed", 60)
        self.wait_for_state("counting", 10)
        self.assert_panels_gone()

    def test_emergency_shortcut_removes_every_panel_and_the_quit_guard_follows_the_break(self):
        app = self.start()
        self.wait_for_state("nudge")
        self.assert_one_panel_per_output()

        # Quitting is refused during the break: a second launch's --quit and Ctrl+Q.
        refused = app.run_again("--quit")
        self.assertEqual(refused.returncode, 1, refused)
        self.assertIn(b"did not quit: a break is due or under way", refused.stdout)
        self.session.type_keys("-M", "ctrl", "q", "-m", "ctrl")
        time.sleep(0.5)
        self.assertIsNone(app.proc.poll(), f"Ctrl+Q during a break must be refused{app.report()}")
        self.assertEqual(len(self.panels()), len(OUTPUTS))

        # Ctrl+Alt+Q: every panel goes and the countdown starts again.
        self.session.type_keys("-M", "ctrl", "-M", "alt", "q", "-m", "alt", "-m", "ctrl")
        self.wait_for_state("counting", 5)
        self.assert_panels_gone()
        self.wait_for_state("due", 20, occurrence=2)

        # While counting or waiting for a pause the quit is allowed. (A due
        # break refuses it, so ask again once it shows.)
        self.wait_for_state("nudge", 40, occurrence=2)
        self.assert_one_panel_per_output()
        self.session.type_keys("-M", "ctrl", "-M", "alt", "q", "-m", "alt", "-m", "ctrl")
        self.wait_for_state("counting", 5, occurrence=2)
        self.assert_panels_gone()
        allowed = app.run_again("--quit")
        self.assertEqual(allowed.returncode, 0, allowed)
        self.assertTrue(wait_until(lambda: app.proc.poll() is not None, 5), f"--quit while counting{app.report()}")
        self.assertEqual(app.proc.returncode, 0, app.report())

    def test_the_screens_come_back_when_the_ui_process_is_killed_and_go_when_the_engine_is(self):
        # Two processes: the engine, and the UI process it starts, which owns
        # every break screen.
        app = self.start()
        self.wait_for_state("softBlock", 60)
        self.assert_one_panel_per_output()
        [ui] = {p[4] for p in self.panels()}
        os.kill(ui, signal.SIGKILL)
        killed = time.monotonic()
        def back():
            panels = self.panels()
            return len(panels) == len(OUTPUTS) and all(p[4] not in (None, ui) for p in panels)
        self.assertTrue(wait_until(back, 10), f"no break screens after the UI process died{app.report()}")
        seconds = time.monotonic() - killed
        print(f"\n  break screens back on every output {seconds * 1000:.0f} ms after kill -9 of the UI process",
              file=sys.stderr)
        self.assertLess(seconds, 2 * SLOWDOWN)
        self.assert_one_panel_per_output()
        self.assertIsNone(app.proc.poll(), f"the engine runs on{app.report()}")
        self.assertEqual(app.count("-> counting"), 0, app.report())

        # The engine dies: no screen may stay up without it.
        [ui] = {p[4] for p in self.panels()}
        with open(f"/proc/{ui}/stat") as f:
            engine = int(f.read().rsplit(")", 1)[1].split()[1])
        os.kill(engine, signal.SIGKILL)
        killed = time.monotonic()
        self.assertTrue(wait_until(lambda: not self.panels(), 10),
                        f"break screens left after the engine died: {self.panels()}{app.report()}")
        seconds = time.monotonic() - killed
        print(f"\n  every break screen gone {seconds * 1000:.0f} ms after kill -9 of the engine", file=sys.stderr)
        self.assertLess(seconds, 2 * SLOWDOWN)

    def test_termination_signal_during_a_block_ends_promptly_with_files_intact(self):
        app = self.start()
        self.wait_for_state("softBlock", 60)
        self.assert_one_panel_per_output()
        app.proc.send_signal(signal.SIGTERM)
        self.assertTrue(wait_until(lambda: app.proc.poll() is not None, 3), f"SIGTERM must end Stirwell{app.report()}")
        self.assertEqual(app.proc.returncode, 0, app.report())
        with open(app.prefs_path) as f:
            prefs = json.load(f)
        self.assertTrue(prefs["onboardingCompleted"])
        self.assertEqual(prefs["intervalMinutes"], 1)

    def test_a_tray_host_that_appears_after_launch_gets_the_item(self):
        # Without a tray host Stirwell runs on; when one appears, the item
        # registers with it and can be read.
        app = self.start(prefs={"onboardingCompleted": True, "calendarReadSystemStore": False}, scale="1")
        time.sleep(1)
        self.assertIsNone(app.proc.poll(), app.report())
        host_lines = []
        # Debian's own Python has D-Bus bindings (python3-dbusmock brings
        # them) and is readable by the session's user.
        host = self.session.spawn(["/usr/bin/python3", TRAY_HOST], self.app.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
        collect_lines(host.stdout, host_lines)
        self.addCleanup(host.stdout.close)
        items = lambda: [json.loads(line) for line in list(host_lines) if line.startswith("{")]
        self.assertTrue(wait_until(lambda: items(), 10),
                        f"no item registered with the tray host: {host_lines}{app.report()}")
        item = items()[0]
        self.assertNotIn("error", item, item)
        self.assertTrue(item["ToolTip"][0].startswith("Stirwell"), item)
        self.assertTrue(item["IconPixmapSizes"], item)
        self.assertIsNone(app.proc.poll(), app.report())

    def status(self):
        result = self.session.run(BINARY, "ctl", "status", "--json", timeout=20)
        out = result.stdout.decode(errors="replace").strip()
        return json.loads(out) if out else {}

    def test_a_click_on_the_tray_item_opens_the_popover_which_pauses_and_resumes(self):
        # A tray host's primary click is the item's Activate(x, y); the
        # popover is a small floating window the compositor places, and its
        # keyboard shortcuts act on the engine.
        app = self.start(prefs={"onboardingCompleted": True, "intervalMinutes": 45, "enableMicroBreaks": False,
                                "calendarReadSystemStore": False}, scale="1")
        result = self.session.run("gdbus", "call", "--session", "--dest", "com.stirwell.app", "--object-path",
                                  "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.Activate", "0", "0")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(app.wait_for("popover shown", 15), app.report())
        popover = lambda: self.session.windows("Stirwell")
        self.assertTrue(wait_until(lambda: popover() and popover()[0][3], 10),
                        f"the popover is not on screen with the keyboard: {popover()}{app.report()}")
        _, (_, _, width, _), fullscreen, _, _ = popover()[0]
        self.assertEqual(width, 320)
        self.assertFalse(fullscreen)
        self.session.type_keys("-M", "ctrl", ".", "-m", "ctrl")
        self.assertTrue(wait_until(lambda: self.status().get("state") == "paused", 10), app.report())
        self.assertEqual(self.status()["pause_reasons"], ["manual"])
        self.session.type_keys("-k", "Return")
        self.assertTrue(wait_until(lambda: self.status().get("state") == "counting", 10), app.report())
        self.session.type_keys("-k", "Escape")
        self.assertTrue(wait_until(lambda: not popover(), 10), f"the popover stayed: {popover()}{app.report()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
