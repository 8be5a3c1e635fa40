"""The error panel of a page in the main window, against the demo site: the site goes away and
the page comes back by itself once the site is there again; a page the site does not have shows
its status. Neither leaves anything of the web engine in the user's home."""

import re
import subprocess
import unittest

from demo_site import DemoSite
from desktop import BINARY_DIR, wait_until
from scenario import SiteScenario

WHITE = (255, 255, 255)
# Boxes (left, top, right, bottom) in screen coordinates of the maximised main window: the
# panel's two labels at the top of the page, and the empty white between them and the waiting
# animation in the page's middle.
ERROR_LABEL = (5, 108, 1361, 145)
RETRY_LABEL = (560, 150, 800, 230)
PANEL_BLANK = (5, 250, 1361, 400)
# A stretch of the hall page's purple title bar without any of its texts, and strips of the
# first and the last room cover.
HALL_TITLE_BAR = (500, 115, 1330, 155)
HALL_COVERS = ((60, 280, 200, 300), (970, 280, 1110, 300))
# The hall page's link "失效的活动页", where the maximised main window shows it.
MISSING_PAGE_LINK = (600, 493)
# What the web engine keeps of a profile: none of it may be in the user's home.
ENGINE_ENTRIES = ("QtWebEngine", "user_prefs.json", "Cookies", "Cache", "Local Storage",
                  "Session Storage", "History", "Favicons", "Visited Links",
                  "Network Persistent State", "blob_storage", "VeloraCookies")


def blue_text(counts):
    """Whether there is text in the panel's blue: pure blue, or the blue of a thin stroke's edge
    smoothed on white."""
    return any(red == green < 160 and blue == 255 for red, green, blue in counts)


def colours(shot, box):
    """How many pixels of each colour the box of the screenshot holds."""
    left, top, right, bottom = box
    histogram = subprocess.run(
        ["convert", str(shot), "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
         "-alpha", "off", "-depth", "8", "-format", "%c", "histogram:info:-"],
        capture_output=True, text=True, check=True).stdout
    counts = {}
    for count, red, green, blue in re.findall(r"(\d+): \(\s*(\d+),\s*(\d+),\s*(\d+)", histogram):
        counts[(int(red), int(green), int(blue))] = int(count)
    return counts


class ErrorPanelTest(SiteScenario):
    shots = BINARY_DIR / "screenshots" / "browser"

    def log_in(self):
        process = self.start()
        self.enter_login("demo", "demo123")
        return process, self.main_window()

    def shot_when(self, path, condition, timeout=15):
        """Takes screenshots until one shows what condition looks for; that one stays at path."""
        def taken():
            self.desktop.screenshot(path)
            return condition(path)
        return wait_until(taken, timeout, interval=0.2)

    @staticmethod
    def panel_shown(shot):
        """The page is white with the blue error text and retry label."""
        return (set(colours(shot, PANEL_BLANK)) == {WHITE} and blue_text(colours(shot, ERROR_LABEL))
                and blue_text(colours(shot, RETRY_LABEL)))

    @staticmethod
    def hall_shown(shot):
        """The hall page is on the screen: its title bar, all purple to pink, and its room
        covers."""
        return (all(red > green and blue > green
                    for red, green, blue in colours(shot, HALL_TITLE_BAR))
                and all(WHITE not in colours(shot, cover) for cover in HALL_COVERS))

    def new_requests(self, since, line):
        return [entry for entry in self.requests()[since:] if entry == line]

    def quit(self, process, window):
        self.close_with_prompt(window)
        self.assertEqual(process.wait(60), 0)

    def assertNoEngineFilesInHome(self):
        entries = [path.relative_to(self.install.home).as_posix()
                   for path in self.install.home.rglob("*")]
        engine = [entry for entry in entries
                  if any(name in entry.split("/") for name in ENGINE_ENTRIES)]
        self.assertEqual(engine, [], f"the web engine wrote into the home: {entries}")
        # It did keep files: in the private folder.
        self.assertTrue((self.install.root / "VeloraCookies" / "Cache").is_dir())

    def test_page_comes_back_by_itself_when_the_site_returns(self):
        process, window = self.log_in()
        port = self.site.port
        self.site.close()
        asked_before = len(self.requests())

        self.desktop.key(window, "F5")
        gone = self.shots / "site-gone.png"
        self.assertTrue(self.shot_when(gone, self.panel_shown), "the error panel did not show")

        # The network check tries three times, a second apart: the site is back in the meantime.
        self.site = DemoSite("--request-log", str(self.request_log), port=port)
        self.assertTrue(wait_until(lambda: self.new_requests(asked_before, "GET / 200"), 15),
                        "the page was not asked for again")
        back = self.shots / "site-back.png"
        self.assertTrue(self.shot_when(back, self.hall_shown), "the hall page did not come back")

        self.quit(process, window)
        self.assertNoEngineFilesInHome()

    def test_missing_page_shows_its_status(self):
        process, window = self.log_in()
        self.click(window, MISSING_PAGE_LINK)
        missing = self.shots / "missing-page.png"
        self.assertTrue(self.shot_when(missing, self.panel_shown), "the error panel did not show")

        # Each of the check's three attempts gets the status too, and logs it.
        address = f"http://127.0.0.1:{self.site.port}/missing.html"
        def logged():
            return [line for line in self.install.log_text().split("\r\n")
                    if line.endswith(f"URL:{address},错误:404")]
        self.assertTrue(wait_until(lambda: len(logged()) == 3, 15), logged())
        # The page's own load and the check's.
        self.assertEqual(len(self.new_requests(0, "GET /missing.html 404")), 4)

        self.quit(process, window)
        self.assertNoEngineFilesInHome()


if __name__ == "__main__":
    unittest.main(verbosity=2)
