"""The main window as a user meets it after the login: the hall, rooms opened from the room box
up to the limit, closing a tab, simple mode, the notification area, the boss key, and quitting
with the exit prompt's remembered answer."""

import time
import unittest
from pathlib import Path

from desktop import BINARY_DIR, process_tree
from scenario import SiteScenario

# Places on the maximised main window of a 1366x768 desktop, in screen coordinates.
ROOM_BOX = (958, 62)
MINIMIZE_BUTTON = (1308, 16)
TAB_TOP, TAB_HEIGHT = 86, 20
TAB_LEFT, TAB_STEP, TAB_WIDTH = 12, 141, 140
CLOSE_BOX_INSET = (8, 12)
TAB_BAR = (0, TAB_TOP, 900, TAB_TOP + TAB_HEIGHT)
ROOMS = ["1001", "1002", "1003", "1004", "1005"]
SIXTH_ROOM = "1006"
BOSS_KEY = "K"
# Pages share renderer processes beyond this many.
RENDERER_LIMIT = 3


def tab_centre(index):
    return (TAB_LEFT + index * TAB_STEP + TAB_WIDTH // 2, TAB_TOP + TAB_HEIGHT // 2)


def tab_close_box(index):
    return (TAB_LEFT + index * TAB_STEP + TAB_WIDTH - CLOSE_BOX_INSET[0],
            TAB_TOP + CLOSE_BOX_INSET[1])


def renderer_processes(root):
    """The page processes among the descendants of root."""
    found = []
    for pid in process_tree(root):
        try:
            if b"--type=renderer" in Path(f"/proc/{pid}/cmdline").read_bytes():
                found.append(pid)
        except OSError:
            continue
    return found


class MainWindowTest(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "main"
    tray = True

    def setUp(self):
        super().setUp()
        # The user's settings: minimise goes to the notification area, the boss key is on.
        self.change_settings(("TrayForMin=0", "TrayForMin=1"), ("UseOldKey=0", "UseOldKey=1"),
                             ("BossKey=Z", f"BossKey={BOSS_KEY}"))

    def enter_room(self, window, number):
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.click_at(ROOM_BOX)
        self.type_text(number)
        self.press("Return")

    def assertRoomOpened(self, number):
        self.assertTrue(self.wait_for_request(f"/searchRoom.php?key2={number}"),
                        f"room {number} was not searched for")
        self.assertTrue(self.wait_for_request(f"/{number} "), f"room {number} was not loaded")

    def test_a_user_watches_rooms_hides_the_window_and_quits(self):
        process = self.start()
        self.enter_login("demo", "demo123")
        window = self.main_window()
        self.assertTrue(self.wait_for_request("/ 200"), "the hall page was not loaded")
        hall = self.shot("01-hall")
        empty_tab_bar = hall.crop(TAB_BAR)

        # Rooms from the room box, one tab each, up to five.
        for count, number in enumerate(ROOMS, start=1):
            self.enter_room(window, number)
            self.assertRoomOpened(number)
            time.sleep(1.5)
            self.shot(f"02-room-{count}")
        rooms = self.shot("03-five-rooms")
        self.assertNotEqual(list(rooms.crop(TAB_BAR).getdata()),
                            list(empty_tab_bar.getdata()), "no room tabs appeared")
        # Six pages, and no more renderers than the limit: rooms share them.
        renderers = renderer_processes(process.pid)
        self.assertTrue(1 <= len(renderers) <= RENDERER_LIMIT, f"renderers: {renderers}")

        # A sixth room is refused with the limit message.
        self.enter_room(window, SIXTH_ROOM)
        self.assertTrue(self.wait_for_request(f"/searchRoom.php?key2={SIXTH_ROOM}"))
        time.sleep(1)
        self.shot("04-sixth-room-refused")
        self.assertFalse(self.wait_for_request(f"/{SIXTH_ROOM} ", timeout=2),
                         "a sixth room was opened")
        self.press("Return")

        # The user shows the middle room and closes it; now the sixth room has its place.
        self.click_at(tab_centre(3))
        time.sleep(1)
        self.shot("05-middle-tab-shown")
        self.click_at(tab_close_box(3))
        time.sleep(1)
        self.shot("06-middle-tab-closed")
        self.enter_room(window, SIXTH_ROOM)
        self.assertRoomOpened(SIXTH_ROOM)

        # F11 hides the bar (the page moves up where the room box was); Esc brings it back.
        room_box_colour = self.shot("07-before-simple-mode").getpixel(ROOM_BOX)
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.press("F11")
        time.sleep(1.5)
        self.assertNotEqual(self.shot("08-simple-mode").getpixel(ROOM_BOX), room_box_colour)
        self.press("Escape")
        time.sleep(1.5)
        self.assertEqual(self.shot("09-simple-mode-left").getpixel(ROOM_BOX), room_box_colour)

        # Minimise goes to the notification area; a click on the icon brings the window back.
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.click_at(MINIMIZE_BUTTON)
        self.assertTrue(self.wait_until_hidden(window), "minimise did not hide the window")
        time.sleep(1)
        self.shot("10-hidden-in-tray")
        self.click_at(self.tray_icon_place())
        self.assertTrue(self.wait_until_shown(window), "the tray icon did not restore it")
        self.shot("11-restored-from-tray")

        # The boss key hides the window and the icon, and brings both back.
        self.press(f"alt+{BOSS_KEY.lower()}")
        self.assertTrue(self.wait_until_hidden(window), "the boss key did not hide the window")
        self.shot("12-boss-key-hidden")
        self.press(f"alt+{BOSS_KEY.lower()}")
        self.assertTrue(self.wait_until_shown(window), "the boss key did not bring it back")
        self.shot("13-boss-key-shown")

        # Quitting: the prompt's answer is remembered, and the site hears the logout.
        self.close_with_prompt(window, remember=True)
        self.assertEqual(process.wait(60), 0)
        self.assertIn("ExitPrompt=0", self.settings())
        self.assertIn("TrayForExit=0", self.settings())
        self.assertTrue(self.wait_for_request("/logout.php"), "the site heard no logout")
        self.assertEqual(self.run_lines()[-1][-1], "退出程序")


if __name__ == "__main__":
    unittest.main(verbosity=2)
