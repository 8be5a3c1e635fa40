"""Velora on screens with more device pixels than pixels (QT_SCALE_FACTOR 1.5 and 2), as a
user there meets it: the login dialog, the main window with rooms, the settings dialog, a
message box and the tray menu, each kept as a screenshot under build/screenshots/hidpi-<scale>/.
The skin's buttons are drawn from the generator's "@2x" twins, sharp at twice the size."""

import time
import unittest

from PIL import Image, ImageChops, ImageStat

from desktop import BINARY_DIR, TREE
from scenario import SiteScenario

# Places on the maximised main window, for scale 1 (the screen is as large in pixels).
ROOM_BOX = (958, 62)
SETTINGS_BUTTON = (1336, 62)
SETTINGS_TITLE = "系统设置"
MESSAGE_TITLE = "星幕秀场"
BACKGROUND = (225, 232, 238)
ROOMS = ("1001", "1002")


def normal_slice(name, slices, background=BACKGROUND):
    """The first slice of a skin picture over the dialogs' background."""
    picture = Image.open(TREE / "Skin" / name).convert("RGBA")
    width = picture.width // slices
    over = Image.new("RGBA", (width, picture.height), background + (255,))
    over.alpha_composite(picture.crop((0, 0, width, picture.height)))
    return over.convert("RGB")


def best_match(shot, picture, around, reach=14):
    """The smallest mean difference of picture laid on shot near the given top-left corner."""
    best = None
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            left, top = around[0] + dx, around[1] + dy
            crop = shot.crop((left, top, left + picture.width, top + picture.height))
            difference = sum(ImageStat.Stat(ImageChops.difference(crop, picture)).mean) / 3
            best = difference if best is None else min(best, difference)
    return best


class HiDpiScenario(SiteScenario):
    tray = True

    def enter_room(self, window, number):
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.click_at(ROOM_BOX)
        self.type_text(number)
        self.press("Return")
        self.assertTrue(self.wait_for_request(f"/{number} "), f"room {number} was not loaded")

    def run_through_the_windows(self):
        """The login dialog, the main window with rooms, the settings, a message box and the tray
        menu, photographed; returns the picture of the main window with rooms."""
        process = self.start()
        self.login_dialog()
        self.shot("01-login")
        self.enter_login("demo", "demo123")
        window = self.main_window()
        for number in ROOMS:
            self.enter_room(window, number)
            time.sleep(1.5)
        main = self.shot("02-main-with-rooms")

        self.click_at(SETTINGS_BUTTON)
        settings = self.desktop.find_window(SETTINGS_TITLE)
        self.assertIsNotNone(settings, "the settings dialog did not open")
        time.sleep(0.5)
        self.shot("03-settings")
        self.desktop.key(settings, "Escape")
        self.assertIsNone(self.desktop.find_window(SETTINGS_TITLE, timeout=3))

        # Enter in the emptied room box asks for a room number.
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.click_at(ROOM_BOX)
        self.press("Return")
        time.sleep(1)
        self.shot("04-message-box")
        self.press("Return")

        place = self.tray_icon_place()
        self.desktop.xdotool("mousemove", str(place[0]), str(place[1]))
        self.desktop.xdotool("click", "3")
        time.sleep(1)
        self.shot("05-tray-menu")
        self.press("Escape")

        self.close_with_prompt(window)
        self.assertEqual(process.wait(60), 0)
        self.assertNotIn(b"Recursive repaint", self.install.stderr_bytes())
        return main


class OneAndAHalfTest(HiDpiScenario):
    shots = BINARY_DIR / "screenshots" / "hidpi-1.5"
    scale = 1.5

    def test_the_windows_at_one_and_a_half(self):
        self.run_through_the_windows()


class DoubleTest(HiDpiScenario):
    shots = BINARY_DIR / "screenshots" / "hidpi-2"
    scale = 2

    def test_the_windows_at_twice_the_size_draw_the_twins(self):
        main = self.run_through_the_windows()
        # The settings button as its twin draws it, not its plain picture blown up.
        twin = normal_slice("setbtn@2x.png", 3)
        plain = normal_slice("setbtn.png", 3).resize(twin.size, Image.NEAREST)
        corner = self.at((SETTINGS_BUTTON[0] - 14, SETTINGS_BUTTON[1] - 14))
        from_twin = best_match(main, twin, corner)
        from_plain = best_match(main, plain, corner)
        self.assertLess(from_twin, 2.0)
        self.assertLess(from_twin * 3, from_plain)


if __name__ == "__main__":
    unittest.main(verbosity=2)
