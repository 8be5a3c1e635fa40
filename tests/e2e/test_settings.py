"""The settings dialog as a user reaches it from the notification area: turning the boss key on
with a letter of one's own, applying it, using it, and finding it again after a restart."""

import time
import unittest

from desktop import BINARY_DIR, wait_until
from scenario import SiteScenario

SETTINGS_TITLE = "系统设置"
# Places on the settings dialog's first page, from its top-left corner.
BOSS_KEY_BOX = (32, 123)
LETTER_FIELD = (160, 120)
OK_BUTTON = (186, 297)
APPLY_BUTTON = (340, 297)
LETTER = "J"


class SettingsTest(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "settings-scenario"
    tray = True

    def open_settings_from_tray(self):
        place = self.tray_icon_place()
        self.desktop.xdotool("mousemove", str(place[0]), str(place[1]))
        self.desktop.xdotool("click", "3")
        time.sleep(1)
        self.desktop.screenshot(self.shots / "tray-menu.png")
        # From the bottom of the menu: 退出, 关于, 设置.
        self.press("Up", "Up", "Up", "Return")
        dialog = self.desktop.find_window(SETTINGS_TITLE)
        self.assertIsNotNone(dialog, "the settings dialog did not open")
        time.sleep(0.5)
        return dialog

    def boss_key(self):
        self.press(f"alt+{LETTER.lower()}")

    def assertBossKeyToggles(self, window):
        self.boss_key()
        self.assertTrue(self.wait_until_hidden(window),
                        "the boss key did not hide the main window")
        self.boss_key()
        self.assertTrue(self.wait_until_shown(window),
                        "the boss key did not bring the main window back")

    def test_the_boss_key_set_in_the_settings_works_at_once_and_after_a_restart(self):
        process = self.start()
        self.enter_login("demo", "demo123")
        window = self.main_window()

        dialog = self.open_settings_from_tray()
        self.desktop.screenshot(self.shots / "settings-opened.png")
        self.click(dialog, BOSS_KEY_BOX)
        self.click(dialog, LETTER_FIELD)
        self.press("ctrl+a")
        self.type_text(LETTER)
        self.desktop.screenshot(self.shots / "boss-key-entered.png")
        self.click(dialog, APPLY_BUTTON)
        self.assertTrue(wait_until(lambda: "UseOldKey=1" in self.settings(), 5),
                        "Apply did not save the boss key")
        self.assertIn(f"BossKey={LETTER}", self.settings())

        self.assertBossKeyToggles(window)
        # The dialog that was open comes back in front of the window it blocks.
        time.sleep(0.5)
        self.desktop.screenshot(self.shots / "after-boss-key.png")
        self.click(dialog, OK_BUTTON)
        self.assertIsNone(self.desktop.find_window(SETTINGS_TITLE, timeout=2))

        self.close_with_prompt(window)
        self.assertEqual(process.wait(60), 0)

        again = self.start()
        self.enter_login("demo", "demo123")
        window = self.main_window()
        self.assertBossKeyToggles(window)
        self.close_with_prompt(window)
        self.assertEqual(again.wait(60), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
