#!/bin/sh
# Installs the Debian packages the build and tests need, once. Quiet when all
# are present; when not root, prints the one command to run and stops.
set -e
PACKAGES="cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libunicorn-dev libpng-dev gcc-mipsel-linux-gnu g++-mipsel-linux-gnu \
binutils-mipsel-linux-gnu clang libclang-rt-14-dev zip unzip"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages:$missing"
  echo "run: sudo apt-get update && sudo apt-get install -y$missing"
  exit 1
fi
echo "installing:$missing"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
