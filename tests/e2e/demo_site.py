"""The demo site on a free port of 127.0.0.1, and installations pointed at it."""

import subprocess

from desktop import BINARY_DIR

SITE = BINARY_DIR / "tools" / "demosite" / "velora-demosite"
DEPLOYED_PORT = b":8765"
# Files of a laid-out program folder that name the demo site's address.
ADDRESSED_FILES = ("Velora.ini", "UrlRule.xml", "update.xml")


class DemoSite:
    """velora-demosite with the given switches, on a port of its own choosing unless given one
    (a site that comes back where an earlier one was)."""

    def __init__(self, *switches, port=0):
        self.process = subprocess.Popen([str(SITE), "--port", str(port), *switches],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline().split()
        if len(line) != 2 or line[0] != "port":
            self.close()
            raise RuntimeError("the demo site did not start")
        self.port = int(line[1])

    def serve(self, install):
        """Points the installation's settings and site addresses at this site."""
        for name in ADDRESSED_FILES:
            path = install.program / name
            path.write_bytes(path.read_bytes().replace(DEPLOYED_PORT, f":{self.port}".encode()))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)
        self.process.stdout.close()
