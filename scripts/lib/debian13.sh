# Where the Debian 13 root lives and how to enter it; sourced by scripts/setup and
# scripts/debian13.
debian13_root=${VELORA_DEBIAN13_ROOT:-/var/cache/velora/debian13}
debian13_suite=trixie

# Runs a command inside the root: its own mount namespace with the root as /, the checkout
# at the same path, the host's network and the host's /tmp, where X servers keep their sockets
# and locks, so displays of both sides are told apart and DISPLAY works on either.
debian13_run() {
  local checkout=$1
  shift
  local here=$PWD
  case "$here/" in "$checkout"/*) ;; *) here=$checkout ;; esac
  local args=(
    --bind "$debian13_root" /
    --proc /proc --dev /dev --perms 1777 --tmpfs /dev/shm --ro-bind /sys /sys
    --bind /tmp /tmp --tmpfs /run
    --ro-bind /etc/resolv.conf /etc/resolv.conf
    --bind "$checkout" "$checkout"
    --chdir "$here"
    --die-with-parent
    --setenv PATH /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    --setenv VELORA_BUILD_DIR "${VELORA_DEBIAN13_BUILD_DIR:-build-debian13}"
  )
  # Root keeps its capabilities, so apt and the package scenario's user switch work inside.
  [ "$(id -u)" -eq 0 ] && args+=(--cap-add ALL)
  bwrap "${args[@]}" "$@"
}
