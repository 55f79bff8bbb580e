# The helpers of the whole-program tests that drive a program in a real
# terminal under tmux. A test sets socket (a tmux server of its own) and
# sources this file:
#   socket="zr-NAME-e2e-$$"
#   source "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.sh"
# It counts failures in failures; fail names the case in case_name when
# one is set.

failures=0
case_name=${case_name:-}

# tmux on the test's own server, without the user's configuration.
tm() { tmux -L "$socket" -f /dev/null "$@"; }

fail() {
  echo "FAIL${case_name:+ [$case_name]}: $*"
  failures=$((failures + 1))
}

# Polls the command until it succeeds (up to 20 s); on a time-out, says what
# was awaited and shows the pane.
wait_until() {
  local what=$1
  shift
  for ((i = 0; i < 800; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.025
  done
  echo "timed out waiting for: $what"
  tm capture-pane -p 2>/dev/null || true
  return 1
}

pane_has() { tm capture-pane -p | grep -qF -- "$1"; }
pane_lacks() { ! tm capture-pane -p | grep -qF -- "$1"; }
keys() { tm send-keys -t main "$@"; }
