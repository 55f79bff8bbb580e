#!/usr/bin/env bash
# A block made by `zrgv new --level 5` hands level 5 to a program started
# with its argument; without it, or when others could write the block, the
# program runs with its private defaults.
set -euo pipefail
zrgv=$1
probe=$2
gv=$("$zrgv" new --level 5 --operator ANNA)
trap '"$zrgv" free "$gv" 2>/dev/null || true' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$probe" show /tmp/ "$gv")
grep -qx 'level=5' <<<"$out" || fail "level 5 not received: $out"
grep -qx 'operator=ANNA' <<<"$out" || fail "operator not received: $out"
grep -qx 'from_menu=1' <<<"$out" || fail "not from the menu: $out"

out=$("$probe" show /tmp/)
grep -qx 'level=0' <<<"$out" || fail "private block level: $out"
grep -qx 'operator=\*\*\*\*\*\*\*\*' <<<"$out" || fail "private operator: $out"
grep -qx 'company=Fenwick Lane Systems' <<<"$out" || fail "private company: $out"

# The object of the block, by its name: "/zrgv-" and eight hex digits.
name=$("$zrgv" show "$gv" | sed -n 's|^block  *\(/zrgv-[0-9a-f]*\)$|\1|p')
chmod 0620 "/dev/shm${name}"
out=$("$probe" show /tmp/ "$gv")
grep -qx 'level=0' <<<"$out" || fail "group-writable block accepted: $out"
grep -qx 'from_menu=0' <<<"$out" || fail "group-writable block accepted: $out"
if "$zrgv" show "$gv" 2>/dev/null; then fail "zrgv show accepted a group-writable block"; fi
echo "1 passed, 0 failed"
