"""The update check at start-up against the demo site: nothing new, the file road, the
installer road, and a site that cannot be reached."""

import configparser
import pathlib
import time
import unittest
import xml.etree.ElementTree as ElementTree

from demo_site import closed_port, point_at_port
from desktop import wait_until, BINARY_DIR
from scenario import DesktopScenario, SANDBOX_LOG

BANNER = "*" * 52
# A key the program does not know: its signatures are those of a server that is not the site.
FOREIGN_KEY = pathlib.Path(__file__).parent / "foreign_signing_key.pem"
SHOTS = BINARY_DIR / "screenshots" / "update"
PLAIN_RUN = ["", BANNER, "启动程序", *SANDBOX_LOG, "关闭登录窗口", "退出程序", "", BANNER, ""]
CANCELLED = "软件升级下载已取消，下次启动时将再次检查更新"
QUESTION = ("检测到星幕秀场软件的最新版本为 1.0100，当前版本为 0.0000。\n\n"
            "您是否需要立即下载新版本?")
# Every update file's answer waits this long, so the download dialog stays up to be seen;
# screenshots wait until the first download has begun.
FILE_DELAY_MS = "1500"
FILE_DELAY = 1.5


class UpdateTest(DesktopScenario):
    def finish(self, process):
        """Start-up goes on to the login dialog; the user closes it and the program ends."""
        self.close_login_dialog()
        return process.wait(60)

    def log_lines(self):
        lines = self.install.log_text().split("\r\n")
        return [line[20:] if line[:4].isdigit() else line for line in lines]

    def stored_version(self):
        settings = self.install.home / ".config" / "Qn" / "Velora.conf"
        if not settings.exists():
            return None
        parser = configparser.ConfigParser()
        parser.read(settings, encoding="utf-8")
        return parser.get("General", "Version", fallback=None)

    def recorded_version(self):
        return ElementTree.parse(self.install.program / "update.xml").findtext("version")

    def answer(self, title, shot_name=None):
        box = self.desktop.find_window(title)
        self.assertIsNotNone(box, f"no window titled {title}")
        if shot_name:
            self.desktop.screenshot(SHOTS / f"{shot_name}.png")
        # Space presses the focused OK button on its release. A Return press ends the box at
        # once, and its other half can reach the next box and answer it unseen.
        self.desktop.key(box, "space")

    def test_nothing_new_ends_quietly(self):
        self.serve()
        process = self.start()
        self.assertEqual(self.finish(process), 0)
        self.assertEqual(self.log_lines(), PLAIN_RUN)
        self.assertIsNone(self.stored_version())
        self.assertEqual(self.recorded_version(), "1.0000")

    def test_unreachable_site_is_logged_and_start_up_goes_on(self):
        point_at_port(self.install, closed_port())
        process = self.start()
        self.assertEqual(self.finish(process), 0)
        lines = self.log_lines()
        self.assertEqual(lines[:3], PLAIN_RUN[:3])
        self.assertEqual(lines[4:], ["ERROR:检查更新失败，无法连接网络！"] + PLAIN_RUN[3:])

    def test_file_road_installs_with_progress_dialog(self):
        self.serve("--update", "files", "--file-delay", FILE_DELAY_MS)
        process = self.start()
        dialog = self.desktop.find_window("软件升级下载", timeout=30)
        self.assertIsNotNone(dialog, "the download dialog was not shown")
        # The first file is behind; the second file is on its way.
        time.sleep(1.5 * FILE_DELAY)
        self.desktop.screenshot(SHOTS / "file-road.png")
        self.assertEqual(self.finish(process), 0)

        self.assertEqual(self.log_lines(), PLAIN_RUN)
        readme = (self.install.program / "Readme.txt").read_text(encoding="utf-8")
        self.assertIn("星幕秀场 演示更新", readme)
        self.assertTrue((self.install.program / "Html" / "news.htm").exists())
        self.assertEqual(self.stored_version(), "1.0100")
        self.assertEqual(self.recorded_version(), "1.0100")
        # The same start removed the download folder after the check.
        self.assertFalse((self.install.root / "update").exists())

        second = self.start()
        self.assertEqual(self.finish(second), 0)
        self.assertEqual(self.log_lines()[-len(PLAIN_RUN) + 1:], PLAIN_RUN[1:])

    def test_cancelled_download_replaces_nothing_and_is_offered_again(self):
        self.serve("--update", "files", "--file-delay", FILE_DELAY_MS)
        process = self.start()
        dialog = self.desktop.find_window("软件升级下载", timeout=30)
        self.assertIsNotNone(dialog, "the download dialog was not shown")
        self.desktop.key(dialog, "Escape")
        self.assertEqual(self.finish(process), 0)

        self.assertEqual(self.log_lines(), PLAIN_RUN[:3] + [CANCELLED] + PLAIN_RUN[3:])
        self.assertFalse((self.install.program / "Readme.txt").exists())
        self.assertFalse((self.install.program / "Html" / "news.htm").exists())
        self.assertIsNone(self.stored_version())
        self.assertEqual(self.recorded_version(), "1.0000")

        second = self.start()
        self.assertIsNotNone(self.desktop.find_window("软件升级下载", timeout=30),
                             "the next start did not offer the update again")
        self.assertEqual(self.finish(second), 0)
        self.assertIn("星幕秀场 演示更新",
                      (self.install.program / "Readme.txt").read_text(encoding="utf-8"))
        self.assertEqual(self.stored_version(), "1.0100")

    def test_installer_road_runs_installer_and_ends_at_once(self):
        self.serve("--update", "installer", "--file-delay", FILE_DELAY_MS)
        process = self.start()
        self.answer("软件升级", "installer-question")
        dialog = self.desktop.find_window("软件升级下载", timeout=30)
        self.assertIsNotNone(dialog, "the download dialog was not shown")
        time.sleep(1.5 * FILE_DELAY)
        self.desktop.screenshot(SHOTS / "installer-download.png")
        self.answer("秀场提示", "installer-ready")
        self.assertEqual(process.wait(60), 0)

        self.assertTrue(wait_until(lambda: (self.install.program / "installer-ran.txt").exists()))
        self.assertEqual(self.log_lines(), ["", BANNER, "启动程序", QUESTION, ""])
        self.assertEqual(self.stored_version(), "1.0100")
        self.assertTrue((self.install.root / "update" / "update" / "files" / "setup.sh").exists())

        # The next start finds nothing new and clears the download folder.
        second = self.start()
        self.assertEqual(self.finish(second), 0)
        self.assertFalse((self.install.root / "update").exists())
        self.assertEqual(self.log_lines()[-len(PLAIN_RUN) + 1:], PLAIN_RUN[1:])

    def test_offer_signed_by_another_key_is_refused(self):
        self.serve("--update", "files", "--signing-key", str(FOREIGN_KEY))
        process = self.start()
        self.assertEqual(self.finish(process), 0)
        self.assertEqual(self.log_lines(), PLAIN_RUN[:3] + ["检查软件更新，回应的签名无效",
                                                            "ERROR:检查更新失败，无法连接网络！"]
                         + PLAIN_RUN[3:])
        self.assertFalse((self.install.program / "Readme.txt").exists())
        self.assertIsNone(self.stored_version())

    def test_stale_login_is_logged_out(self):
        self.serve()
        store = self.install.root / "VeloraCookies" / "CookieStore.txt"
        store.parent.mkdir()
        store.write_text("_mxuser=1001|demo|1; expires=Fri, 01-Jan-2100 00:00:00 GMT; "
                         "domain=localhost; path=/\n", encoding="utf-8")
        process = self.start()
        self.assertEqual(self.finish(process), 0)
        # The logout reads the second site's cookies first; here only the home site has any.
        self.assertEqual(self.log_lines(), PLAIN_RUN[:3] + ["错误：获取127.0.0.1 Cookis失败！"]
                         + PLAIN_RUN[3:])
        self.assertIn("_mxuser=nologin", store.read_text(encoding="utf-8"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
