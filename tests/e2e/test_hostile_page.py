"""The hall carries an advertising frame of another origin that, without any user action, tries
to reach the program: script, logout and messenger links, a box with the login page's id, a
forged host call, a pop-up and a navigation of the hall to another scheme. None of it reaches
the program or the desktop, while the user's own click on a link of the site still works."""

import os
import unittest

from desktop import BINARY_DIR, wait_until
from scenario import SiteScenario

ATTEMPTS = ("script-link", "logout-link", "messenger-link", "other-scheme", "remember-box",
            "forged-host-call", "pop-up", "top-navigation")
# The hall page's link "失效的活动页", where the maximised main window shows it.
MISSING_PAGE_LINK = (600, 493)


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

        # The user's own click on a link of the site goes where the site's links go (a message
        # box the frame raised would hold the window and swallow it).
        self.click(window, MISSING_PAGE_LINK)
        self.assertTrue(self.wait_for_request("/missing.html", 15),
                        "the user's click on the hall's link did nothing")
        self.assertFalse(self.opened.exists())


if __name__ == "__main__":
    unittest.main()
