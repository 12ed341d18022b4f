#!/bin/sh
# Installs the Debian packages that building and testing need, when run as
# root and something is missing. Other users get a list of what to install.
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev \
libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libtomlplusplus-dev libcli11-dev \
libsodium-dev socat dpkg-dev file \
zip unzip arj p7zip-full lhasa unar tar gzip bzip2 clamav clamav-daemon clamdscan lrzsz \
python3 python3-pytest python3-pexpect python3-pyte python3-matplotlib jamnntpd ansilove tmux"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing Debian packages:$missing (run as root to install them)" >&2
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
