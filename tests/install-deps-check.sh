#!/usr/bin/env bash
# Runs the set-up script as a user without root, with stand-ins for dpkg-query (every package
# missing) and sudo: a user who may not use sudo gets the administrator's command and no password
# prompt; a user whose sudo needs no password installs through it.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$script" "$work/install-deps.sh"
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' > "$work/bin/dpkg-query"
# The stand-in sudo logs its arguments; it refuses all but "-n" calls, and those too unless
# allowed, as sudo does for a user without rights or with a password.
cat > "$work/bin/sudo" <<'EOT'
#!/bin/sh
echo "$*" >> "$SUDO_LOG"
[ "$1" = -n ] && [ "$SUDO_ALLOWED" = yes ] && exit 0
exit 1
EOT
chmod 755 "$work/bin/dpkg-query" "$work/bin/sudo"

run() { # allowed log
    touch "$2" && chmod 666 "$2"
    local as=()
    [ "$(id -u)" -eq 0 ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
    env -i PATH="$work/bin:/usr/bin:/bin" SUDO_ALLOWED="$1" SUDO_LOG="$2" \
        "${as[@]}" bash "$work/install-deps.sh"
}

status=0
output=$(run no "$work/refused.log" 2>&1) || status=$?
[ "$status" -eq 1 ] || { echo "without sudo rights it ended with $status"; exit 1; }
grep -q "apt-get update && apt-get install --no-install-recommends g++" <<<"$output" ||
    { echo "no administrator's command: $output"; exit 1; }
[ "$(cat "$work/refused.log")" = "-n true" ] || { echo "sudo was asked: $(cat "$work/refused.log")"; exit 1; }

run yes "$work/allowed.log" >/dev/null 2>&1 || { echo "with sudo rights it failed"; exit 1; }
grep -q "^-n apt-get install -y -q --no-install-recommends g++" "$work/allowed.log" ||
    { echo "nothing installed through sudo -n: $(cat "$work/allowed.log")"; exit 1; }
echo "2 passed, 0 failed"
