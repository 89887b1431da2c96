#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, runs the installed program, validates its
# menu entry and AppStream metadata, and removes the package again. Needs root (or sudo), as CI has.
# Usage: scripts/check-package.sh [BUILD]
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

rm -f "$build"/varnel-crm_*.deb
make --no-print-directory package BUILD="$build"
debs=("$build"/varnel-crm_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "check-package: no single varnel-crm_*.deb in $build" >&2; exit 1; }
deb=$(realpath "${debs[0]}")
echo "check-package: built $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends
# dpkg-shlibdeps named the libraries' packages.
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || { echo "check-package: Depends lacks the Qt libraries" >&2; exit 1; }

# The check removes what it installed: it will not replace a package someone installed before.
before=$(dpkg-query -W -f='${Status}' varnel-crm 2>/dev/null || true)
if [[ "$before" == "install ok installed" ]]; then
  echo "check-package: varnel-crm is installed already; remove it first" >&2
  exit 1
fi
home=$(mktemp -d)
cleanup() {
  $sudo apt-get remove -y -qq varnel-crm >/dev/null 2>&1 || true
  rm -rf "$home"
}
trap cleanup EXIT

$sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
status=0
fail() { echo "check-package: $*" >&2; status=1; }

[[ $(command -v varnel-crm) == /usr/bin/varnel-crm ]] || fail "varnel-crm is not /usr/bin/varnel-crm"
version=$(varnel-crm --version) || fail "varnel-crm --version failed"
echo "check-package: $version"
expected=$(sed -nE 's/^project\(VarnelCRM VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[[ "$version" == *" $expected" ]] || fail "--version says '$version', the project is $expected"

varnel-crm --home "$home/crm" --init || fail "varnel-crm --init failed"
[[ -s "$home/crm/data/client.db" ]] || fail "--init made no database in $home/crm/data"
# The installed program keeps its data in the user's home, never beside /usr/bin.
HOME="$home" varnel-crm --init >/dev/null || fail "varnel-crm --init without --home failed"
[[ -s "$home/.local/share/varnel-crm/data/client.db" ]] || fail "--init did not use ~/.local/share/varnel-crm"
[[ ! -e /usr/bin/config.ini && ! -e /usr/bin/data ]] || fail "the program wrote its data beside /usr/bin"

desktop=/usr/share/applications/cn.varnel.crm.desktop
metainfo=/usr/share/metainfo/cn.varnel.crm.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
for file in /usr/share/varnel-crm/help/help.html /usr/share/icons/hicolor/scalable/apps/varnel-crm.svg \
  /usr/share/icons/hicolor/48x48/apps/varnel-crm.png /usr/share/man/man1/varnel-crm.1.gz; do
  [[ -s "$file" ]] || fail "$file is missing"
done
# Every page and picture the guide links to is in the package.
while IFS= read -r link; do
  [[ -e "/usr/share/varnel-crm/help/$link" ]] || fail "the guide links to $link, which is not installed"
done < <(grep -ohE '(href|src)="[^"#:]+' /usr/share/varnel-crm/help/*.html | sed -E 's/^(href|src)="//' | sort -u)
zcat /usr/share/man/man1/varnel-crm.1.gz | grep -q '^\.TH VARNEL-CRM 1' || fail "the manual page is not one"

$sudo apt-get remove -y -qq varnel-crm >/dev/null
[[ ! -e /usr/bin/varnel-crm ]] || fail "apt-get remove left /usr/bin/varnel-crm"
[[ $status -eq 0 ]] && echo "check-package: the package installs, runs, validates and removes cleanly"
exit $status
