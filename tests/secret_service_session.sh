#!/bin/sh
# Runs the Secret Service tests inside a private session bus with an unlocked throw-away keyring.
# Usage: dbus-run-session -- tests/secret_service_session.sh <corvane_tests>
set -eu
tests=$1
work=$(mktemp -d)
trap 'kill "$keyring_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" HOME="$work"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'throwaway' | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 &
keyring_pid=$!
for _ in $(seq 50); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.ListNames 2>/dev/null | grep -q org.freedesktop.secrets && break
  sleep 0.1
done
CORVANE_TEST_SECRET_SERVICE=1 "$tests" --gtest_filter='SecretService.*'
