#!/bin/sh
# Runs a command on a private D-Bus session bus that starts no desktop services, so the
# test's own stand-ins are the only portal, notification service and notification area.
set -eu
exec dbus-run-session --config-file="$(dirname "$0")/private_session_bus.conf" -- "$@"
