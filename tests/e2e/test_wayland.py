"""The program natively under a headless Wayland compositor: it logs in by itself with the
login an X11 run remembered, its boss key goes through the desktop portal of the scenario's
session bus, and without a notification area its balloons become desktop notifications."""

import time
import unittest

from PIL import Image

from desktop import BINARY_DIR, wait_until
from scenario import MAIN_TITLE, SiteScenario
from wayland_desktop import WaylandDesktop

BOSS_KEY_UNAVAILABLE = "无法注册老板键：此桌面不提供全局快捷键"


class WaylandScenario(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "wayland"

    def setUp(self):
        super().setUp()
        self.shots.mkdir(parents=True, exist_ok=True)
        self.wayland = None

    def tearDown(self):
        super().tearDown()
        if self.wayland:
            self.wayland.close()

    def remember_login(self):
        """Logs in once on the X11 desktop with "remember", then turns on automatic login and
        the boss key Alt+B."""
        first = self.start()
        self.enter_login("demo", "demo123", remember=True)
        self.close_with_prompt(self.main_window())
        self.assertEqual(first.wait(60), 0)
        self.change_settings(("AotuLogin=0", "AotuLogin=1"), ("UseOldKey=0", "UseOldKey=1"),
                             ("BossKey=Z", "BossKey=B"))

    def start_on_wayland(self, portal=True):
        self.wayland = WaylandDesktop(portal=portal)
        self.install.env_overrides["DBUS_SESSION_BUS_ADDRESS"] = self.wayland.bus_address
        return self.start_on(self.wayland)

    def start_on(self, desktop):
        process = self.install.start(desktop)
        self.processes.append(process)
        return process

    def main_window_shown(self):
        return [window for window in self.wayland.windows() if window[0] == MAIN_TITLE]

    def wayland_shot(self, name):
        """A screenshot into the scenario's folder; whether anything but the compositor's empty
        background shows on it."""
        path = self.shots / f"{name}.png"
        self.wayland.screenshot(path)
        return len(Image.open(path).convert("RGB").getcolors(2) or []) != 1

    def test_boss_key_through_the_portal_and_balloons_as_notifications(self):
        self.remember_login()
        self.start_on_wayland()
        self.assertTrue(wait_until(self.main_window_shown, 60), "the main window did not show")
        self.assertTrue(wait_until(lambda: self.wayland.services_status()["bound"] == 1, 20),
                        "the boss key was not bound through the portal")
        # The hall page paints a moment after the window shows.
        time.sleep(3)
        self.assertTrue(self.wayland_shot("01-main-window"), "nothing shows on the screen")
        # sway shows no notification area: the greeting came as a notification.
        self.assertGreaterEqual(self.wayland.services_status()["notified"], 1)

        self.wayland.press_shortcut()
        self.assertTrue(wait_until(lambda: not self.main_window_shown(), 10),
                        "the boss key did not hide the window")
        # The compositor draws the next frame a moment after the window goes.
        time.sleep(1)
        self.assertFalse(self.wayland_shot("02-boss-key-hidden"), "a window stayed on the screen")

        self.wayland.press_shortcut()
        self.assertTrue(wait_until(self.main_window_shown, 10),
                        "the boss key did not bring the window back")
        time.sleep(2)
        self.assertTrue(self.wayland_shot("03-boss-key-shown"), "nothing shows on the screen")
        self.assertNotIn(BOSS_KEY_UNAVAILABLE, self.install.log_text())

    def test_without_portal_the_log_says_so_once(self):
        self.remember_login()
        self.start_on_wayland(portal=False)
        self.assertTrue(wait_until(self.main_window_shown, 60), "the main window did not show")
        self.assertTrue(wait_until(lambda: BOSS_KEY_UNAVAILABLE in self.install.log_text(), 10))
        time.sleep(3)
        self.assertTrue(self.wayland_shot("04-without-portal"), "nothing shows on the screen")
        self.assertEqual(self.install.log_text().count(BOSS_KEY_UNAVAILABLE), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
