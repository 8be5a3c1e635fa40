"""The main window under a window manager, as a user meets it: it starts maximised every time,
simple mode leaves the keyboard to the window, a minimise from the window manager follows the
settings, and the boss key takes every window of the program away and brings them back."""

import time
import unittest

from desktop import BINARY_DIR, wait_until
from scenario import EXIT_PROMPT_OK, EXIT_PROMPT_TITLE, SiteScenario

# Places on the maximised main window of a 1366x768 desktop, in screen coordinates.
ROOM_BOX = (958, 62)
BOSS_KEY = "K"
STARTS = 6


class WindowScenario(SiteScenario):
    """The boss key on; subclasses add their own settings."""

    settings_changes = ()

    def setUp(self):
        super().setUp()
        self.change_settings(("UseOldKey=0", "UseOldKey=1"), ("BossKey=Z", f"BossKey={BOSS_KEY}"),
                             *self.settings_changes)

    def boss_key(self):
        self.press(f"alt+{BOSS_KEY.lower()}")

    def assertGoneFromTheScreen(self, *windows):
        """Hidden, not minimised: neither on the screen nor on the task bar."""
        for window in windows:
            self.assertTrue(wait_until(lambda: self.desktop.window_state(window) == "Withdrawn",
                                       10),
                            f"window {window} is {self.desktop.window_state(window)}")

    def hall_loads(self):
        return len([line for line in self.requests() if line.startswith("GET / ")])


class WithNotificationAreaTest(WindowScenario):
    shots = BINARY_DIR / "screenshots" / "window-behaviour"
    tray = True
    settings_changes = (("TrayForMin=0", "TrayForMin=1"),)

    def test_simple_mode_keys_minimise_and_the_boss_key_with_a_dialog_open(self):
        # The icon is part of the program: windows without an owner have it too, and no file
        # of the skin folder is needed for it.
        (self.install.root / "Skin" / "velora.png").unlink()
        process = self.start()
        self.assertTrue(self.desktop.has_icon(self.login_dialog()), "the login dialog has no icon")
        self.enter_login("demo", "demo123")
        window = self.main_window()
        self.assertTrue(self.desktop.has_icon(window), "the main window has no icon")
        room_box_colour = self.shot("01-started").getpixel(ROOM_BOX)

        # The hint of simple mode takes neither focus nor activation: F5 and Esc work at once.
        self.desktop.xdotool("windowactivate", "--sync", window)
        loads = self.hall_loads()
        self.press("F11")
        time.sleep(0.5)
        self.shot("02-simple-mode-hint")
        self.assertEqual(self.desktop.active_window(), window,
                         "the hint took the activation from the window")
        self.press("F5")
        self.assertTrue(wait_until(lambda: self.hall_loads() > loads, 3),
                        "F5 did not reload the hall while the hint showed")
        self.press("Escape")
        time.sleep(0.5)
        self.assertEqual(self.shot("03-simple-mode-left").getpixel(ROOM_BOX), room_box_colour,
                         "Esc did not leave simple mode while the hint showed")

        # A minimise from the window manager goes to the notification area as TrayForMin says,
        # and the icon brings the window back.
        self.desktop.xdotool("windowminimize", window)
        self.assertGoneFromTheScreen(window)
        self.shot("04-minimised-to-tray")
        self.click_at(self.tray_icon_place())
        self.assertTrue(self.wait_until_shown(window), "the tray icon did not restore it")
        time.sleep(1)

        # The boss key with the exit prompt open: both go, both come back, the prompt in front
        # and answering.
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.press("alt+F4")
        prompt = self.desktop.find_window(EXIT_PROMPT_TITLE)
        self.assertIsNotNone(prompt, "the exit prompt did not show")
        time.sleep(0.5)
        place = self.desktop.window_place(prompt)
        self.boss_key()
        self.assertGoneFromTheScreen(window, prompt)
        self.shot("05-boss-key-hid-window-and-prompt")
        self.boss_key()
        self.assertTrue(self.wait_until_shown(window), "the boss key did not bring it back")
        self.assertIsNotNone(self.desktop.find_window(EXIT_PROMPT_TITLE, timeout=5),
                             "the prompt did not come back")
        self.assertTrue(wait_until(lambda: self.desktop.active_window() == prompt, 5),
                        "the prompt is not the active window")
        self.assertEqual(self.desktop.window_place(prompt), place, "the prompt came back elsewhere")
        self.shot("06-boss-key-brought-both-back")
        self.click(prompt, EXIT_PROMPT_OK)
        self.assertEqual(process.wait(60), 0)


class WithoutNotificationAreaTest(WindowScenario):
    shots = BINARY_DIR / "screenshots" / "window-behaviour-no-tray"
    tray = False
    # Quitting without the prompt, so that each start ends quickly.
    settings_changes = (("ExitPrompt=1", "ExitPrompt=0"),)

    def test_every_start_is_maximised_and_the_boss_key_hides_fully(self):
        for start in range(STARTS):
            process = self.start()
            self.enter_login("demo", "demo123")
            # Found only once it is as wide as the screen: maximised.
            window = self.main_window()
            if start == 0:
                # The boss key can always bring the window back, so it hides it fully, task bar
                # or not.
                self.boss_key()
                self.assertGoneFromTheScreen(window)
                self.shot("01-boss-key-hidden")
                self.boss_key()
                self.assertTrue(self.wait_until_shown(window), "the boss key did not bring it back")
                self.shot("02-boss-key-shown")
            self.desktop.xdotool("windowactivate", "--sync", window)
            self.press("alt+F4")
            self.assertEqual(process.wait(60), 0, f"start {start + 1} did not end")
        self.assertNotIn(b"Recursive repaint", self.install.stderr_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
