#!/usr/bin/env bash
# debsource.sh PACKAGE VERSION DEST: unpacks Debian's source package PACKAGE at VERSION into
# DEST (which must not exist), fetched through apt with a sources list and state folder of its
# own, under DOWNLOADS (default: the current folder's "apt"), so that the machine's apt
# configuration is neither read for sources nor changed. The archives are those that the
# machine's apt already uses for Debian's binary packages, asked for their sources instead.
set -euo pipefail
package=$1 version=$2 dest=$3
state=$(realpath -m "${DOWNLOADS:-apt}")
mkdir -p "$state"/{lists/partial,archives/partial,sources.list.d,pool}

# One deb-src line for each Debian archive that apt reads binary packages from.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
signed=()
[[ -r $keyring ]] && signed=(signed-by="$keyring")
# shellcheck disable=SC2016 # apt's own field names, not the shell's
apt-get indextargets --format '$(ORIGIN) $(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
    awk '$1 == "Debian" { print $2, $3, $4 }' | sort -u |
    while read -r uri release component; do
        echo "deb-src [${signed[*]}] $uri $release $component"
    done >"$state/sources.list.new"
if [[ ! -s $state/sources.list.new ]]; then
    echo "debsource.sh: apt reads no Debian archive on this machine" >&2
    exit 1
fi
mv "$state/sources.list.new" "$state/sources.list"

private=(-o "Dir::Etc::SourceList=$state/sources.list"
    -o "Dir::Etc::SourceParts=$state/sources.list.d"
    -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists"
    -o "Dir::Cache=$state" -o "Dir::Cache::Archives=$state/archives"
    -o "APT::Sandbox::User=root" -q)
apt-get "${private[@]}" update >/dev/null
(cd "$state/pool" && apt-get "${private[@]}" source --download-only "$package=$version" >/dev/null)
dsc=$state/pool/${package}_${version#*:}.dsc
dpkg-source --no-copy -x "$dsc" "$dest" >/dev/null
