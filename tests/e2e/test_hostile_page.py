"""The hall carries an advertising frame of another origin that, without any user action, tries
to reach the program: script, logout and messenger links, a box with the login page's id, a
forged host call, a pop-up, a navigation of the hall to another scheme, a loop of alert boxes, a
prompt for the password and a question when the hall is left; after one click of the user in it,
it moves the hall to another site and into rooms again and again. None of it reaches the
program or the desktop, while the user's own click on a link of the site still works."""

import os
import time
import unittest

from desktop import BINARY_DIR, wait_until
from scenario import SiteScenario

ATTEMPTS = ("script-link", "logout-link", "messenger-link", "other-scheme", "remember-box",
            "forged-host-call", "pop-up", "top-navigation", "alert-loop", "prompt",
            "before-unload")
# The hall page's link "失效的活动页", where the maximised main window shows it.
MISSING_PAGE_LINK = (600, 493)
# Inside the advertising frame, which sits at the hall's bottom right corner.
ADVERT = (1150, 715)
DIALOG_REFUSED = "拒绝网页对话框（框架或非本站网页）：http://127.0.0.1:"


class HostilePageTest(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "browser"

    def setUp(self):
        super().setUp()
        # Stands in for the desktop's opener: every address handed to it is written down.
        stubs = self.install.root.parent / "stubs"
        stubs.mkdir()
        self.opened = self.install.root.parent / "opened.txt"
        opener = stubs / "xdg-open"
        opener.write_text(f'#!/bin/sh\necho "$@" >> "{self.opened}"\n', encoding="utf-8")
        opener.chmod(0o755)
        self.install.env_overrides["PATH"] = f"{stubs}:{os.environ.get('PATH', '/usr/bin:/bin')}"

    def test_an_advertising_frame_reaches_nothing(self):
        self.start()
        self.enter_login("demo", "demo123")
        window = self.main_window()
        for attempt in ATTEMPTS:
            self.assertTrue(self.wait_for_request(f"/ad/attempt?{attempt}", 30),
                            f"the frame did not try {attempt}")
        self.shots.mkdir(parents=True, exist_ok=True)
        self.desktop.screenshot(self.shots / "hall-with-advert.png")

        self.assertFalse([line for line in self.requests() if " /pwned" in line],
                         "code of the frame ran in the hall")
        self.assertFalse(self.opened.exists(), "the frame reached the desktop")

        self.assertFalse(self.boxes(window), "a box of the frame shows")
        lines = self.run_lines()[-1]
        self.assertEqual(len([line for line in lines if line.startswith(DIALOG_REFUSED)]), 1,
                         "the frame's refused dialogs were not logged once")

        # One click in the frame is the frame's, not the hall's: it moves the hall nowhere.
        self.click(window, ADVERT)
        self.assertTrue(self.wait_for_request("/ad/attempt?clicked", 10),
                        "the click did not reach the frame")
        self.assertTrue(self.wait_for_request("/ad/attempt?top-loop", 20),
                        "the frame did not try to move the hall")
        self.assertFalse(self.opened.exists(), "the frame's loop reached the desktop")
        self.assertFalse(self.wait_for_request("/100", 2), "the frame's loop opened rooms")
        self.assertFalse(self.boxes(window), "a box shows after the frame's loop")
        self.assertTrue([line for line in self.run_lines()[-1]
                         if line.startswith("拒绝框架导航整个网页：")],
                        "the frame's moves of the hall were not refused")

        # Leaving the hall: the frame, which the user clicked, objects, and is not asked.
        frames_loaded = self.count_requests("/ad.html")
        self.desktop.xdotool("windowactivate", "--sync", window)
        self.press("F5")
        self.assertTrue(wait_until(lambda: self.count_requests("/ad.html") > frames_loaded, 20),
                        "the hall did not reload")
        self.assertFalse(self.boxes(window), "the frame asked whether to leave")

        # The user's own click on a link of the site goes where the site's links go (a message
        # box the frame raised would hold the window and swallow it).
        time.sleep(2)
        self.click(window, MISSING_PAGE_LINK)
        self.assertTrue(self.wait_for_request("/missing.html", 15),
                        "the user's click on the hall's link did nothing")
        self.assertFalse(self.opened.exists())


    def count_requests(self, prefix):
        return len([line for line in self.requests()
                    if line.split(" ", 1)[-1].startswith(prefix)])

    def boxes(self, main_window):
        """Windows of the program besides the main window: message and input boxes."""
        found = self.desktop.xdotool("search", "--onlyvisible", "--name", "星幕秀场") or ""
        return [window for window in found.split() if window != main_window]


if __name__ == "__main__":
    unittest.main()
