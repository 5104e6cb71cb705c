#!/usr/bin/env bash
# Installs the npm packages of web/ (the glTF validator, three.js, the
# headless browser driver) exactly as web/package-lock.json pins them, with
# `npm ci`, into web/node_modules. Does nothing when they are already there
# from the same lock file and the same Node.js. Nothing is fetched later: the
# checks read web/node_modules only.
#
#   scripts/npm-install.sh [--force]
#
# Needs Node.js >= 18 and npm (scripts/install-deps.sh test installs both).
set -euo pipefail
cd "$(dirname "$0")/../web"

force=0
case "${1:-}" in
  --force) force=1 ;;
  -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "usage: $0 [--force]" >&2; exit 2 ;;
esac

for tool in node npm; do
  command -v "$tool" >/dev/null ||
    { echo "npm-install: $tool is missing; scripts/install-deps.sh test installs it" >&2; exit 1; }
done
major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$major" -lt 18 ]; then
  echo "npm-install: Node.js $(node --version) is too old; 18 or later is needed" >&2
  exit 1
fi

# The stamp names what the folder was installed from: the lock, the package
# list and the Node.js version (a major version change may change what npm
# lays out).
stamp=node_modules/.tessaly-stamp
wanted=$( (cat package.json package-lock.json; echo "node $major") | sha256sum | cut -d' ' -f1)
if [ $force -eq 0 ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

# Behind a gateway that re-signs HTTPS, the system's certificate store holds
# its authority while Node.js's own list does not; adding the store changes
# nothing elsewhere.
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f /etc/ssl/certs/ca-certificates.crt ]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi

echo "npm-install: installing web/node_modules from package-lock.json ($(node --version), npm $(npm --version))"
rm -f "$stamp"
# No package here needs an install script; none may fetch anything (a browser,
# say) on the side.
npm ci --ignore-scripts --no-audit --no-fund --loglevel=warn
echo "$wanted" >"$stamp"
