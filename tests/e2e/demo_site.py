"""The demo site on a free port of 127.0.0.1, and installations pointed at it."""

import socket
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
        point_at_port(install, self.port)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)
        self.process.stdout.close()


def point_at_port(install, port):
    """Points the installation's settings and site addresses at a port of 127.0.0.1."""
    for name in ADDRESSED_FILES:
        path = install.program / name
        path.write_bytes(path.read_bytes().replace(DEPLOYED_PORT, f":{port}".encode()))


def closed_port():
    """A port of 127.0.0.1 where nothing listens: one the system just handed out and took back."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]
