# shellcheck shell=bash
# Sourced by the scripts that work in a Debian 12 root of their own (bash,
# as root): scripts/check-fresh.sh and scripts/check-deb.sh.
#
#   droot_host_sources          "URI SUITE COMPONENTS..." for each bookworm
#                               entry of the host's apt sources
#   droot_bare ROOT TARBALL LOG a bare bookworm root in ROOT (an empty
#                               folder): unpacked from TARBALL, or made with
#                               debootstrap from the host's mirror (its output
#                               in LOG) and kept as TARBALL; says which in
#                               DROOT_HOW
#   droot_network ROOT          the host's bookworm sources, resolver and
#                               local certificate authorities, copied in
#   droot_mount ROOT            binds /proc, /sys, /dev, /dev/pts and
#                               /dev/shm into ROOT where nothing is mounted
#                               yet, and records them in DROOT_MOUNTED
#   droot_unmount_ours          undoes those, last first
#   droot_mounts_below ROOT     every mount point at or below ROOT, deepest
#                               first
#   droot_unmount_below ROOT    ends the processes running inside ROOT and
#                               unmounts everything below it
#   droot_kill_inside ROOT      ends every process whose root is ROOT
#   droot_run ROOT [VAR=VALUE...] COMMAND...
#                               COMMAND inside ROOT as root, with a clean
#                               environment (HOME, TERM and PATH) and the
#                               variables given

DROOT_MOUNTED=()
DROOT_HOW=  # what droot_bare did, for the caller to report
export DROOT_HOW

droot_host_sources() {
  local files=() f
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && files+=("$f"); done
  # One-line form.
  [ ${#files[@]} -gt 0 ] && awk '
    $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
      line = $i " " $(i + 1)
      for (j = i + 2; j <= NF && $j !~ /^#/; j++) line = line " " $j
      print line
    }' "${files[@]}"
  # deb822 form.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        delete v
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[ \t]*#/ || $i !~ /:/) continue
          key = tolower(substr($i, 1, index($i, ":") - 1))
          v[key] = substr($i, index($i, ":") + 1)
        }
        if (v["types"] !~ /(^|[ \t])deb([ \t]|$)/ || tolower(v["enabled"]) ~ /no/) next
        nu = split(v["uris"], uris, " "); ns = split(v["suites"], suites, " ")
        comps = v["components"]; gsub(/^[ \t]+|[ \t]+$/, "", comps)
        for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], comps
      }' "$f"
  done
}

# The host's bookworm entries alone, each once.
droot_bookworm_sources() {
  droot_host_sources | awk '$2 ~ /^bookworm(-[a-z]+)?$/' | sort -u
}

droot_bare() {
  local root=$1 tarball=$2 log=$3 base
  mkdir -p "$root" "$(dirname "$tarball")"
  if [ -f "$tarball" ]; then
    tar -xf "$tarball" -C "$root"
    DROOT_HOW="from $(basename "$tarball")"
    return 0
  fi
  base=$(droot_bookworm_sources | awk '$2 == "bookworm" { print $1; exit }')
  [ -n "$base" ] || { echo "the host's apt sources name no bookworm mirror" >&2; return 1; }
  debootstrap --variant=minbase bookworm "$root" "$base" >"$log" 2>&1 || {
    tail -n 30 "$log" >&2
    return 1
  }
  rm -rf "${root:?}"/var/cache/apt/archives/*.deb
  tar -cf "$tarball.tmp" -C "$root" . && mv "$tarball.tmp" "$tarball"
  DROOT_HOW="debootstrap from $base, cached"
}

droot_network() {
  local root=$1 sources
  sources=$(droot_bookworm_sources)
  if [ -n "$sources" ]; then
    awk '{ $1 = $1; print "deb " $0 }' <<<"$sources" >"$root/etc/apt/sources.list"
    rm -f "$root"/etc/apt/sources.list.d/*
  fi
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  # The host's own certificate authorities, like its resolver: where the
  # network re-signs HTTPS (the npm registry's), the root must trust what
  # the host trusts. Debian's ca-certificates adds them to the system store
  # when it is installed there.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    mkdir -p "$root/usr/local/share/ca-certificates"
    cp -L /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
  fi
}

droot_mount() {
  local root=$1 fs
  for fs in /proc /sys /dev /dev/pts /dev/shm; do
    mkdir -p "$root$fs"
    mountpoint -q "$root$fs" && continue
    mount --bind "$fs" "$root$fs"
    DROOT_MOUNTED+=("$root$fs")
  done
}

droot_unmount_ours() {
  local i
  for ((i = ${#DROOT_MOUNTED[@]} - 1; i >= 0; --i)); do
    umount "${DROOT_MOUNTED[$i]}" 2>/dev/null || umount -l "${DROOT_MOUNTED[$i]}" 2>/dev/null || true
  done
  DROOT_MOUNTED=()
}

droot_mounts_below() {
  awk -v r="$1" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}

droot_kill_inside() {
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [ "$(readlink "$link" 2>/dev/null)" = "$1" ] && kill -KILL "$pid" 2>/dev/null || true
  done
}

droot_unmount_below() {
  local m
  droot_kill_inside "$1"
  for m in $(droot_mounts_below "$1"); do
    umount "$m" 2>/dev/null || umount -l "$m" || echo "cannot unmount $m" >&2
  done
  DROOT_MOUNTED=()
}

droot_run() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
