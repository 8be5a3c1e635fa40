#!/bin/sh
# Runs a command on a private D-Bus session bus whose Secret Service is a throw-away GNOME
# keyring, created unlocked in a scratch home, so that tests never touch the user's keyring.
set -eu

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
       XDG_RUNTIME_DIR="$scratch/runtime"

# An empty password would make the daemon ask for one on screen.
dbus-run-session -- sh -c \
    'printf velora | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    sh "$@"
