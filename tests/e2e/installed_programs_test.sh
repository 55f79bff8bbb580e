#!/usr/bin/env bash
# What `cmake --install` gives a user, program by program: the build is
# installed into a scratch prefix, and every program found in its bin/ (so
# a program added to the install without the conventions fails here) must
#   - answer --version with one line "NAME VERSION..." and --help with text,
#     both on the standard output with exit code 0 and nothing on the
#     standard error, run without a controlling terminal (setsid), so that
#     any attempt to open the terminal shows as a failure;
#   - refuse an unknown option with exit code 2 and one line on the
#     standard error;
#   - have a section-1 manual page.
# Every installed manual page must render without a warning, and the
# install holds nothing but programs, support files, manual pages,
# completions and the package documents.
#
# usage: installed_programs_test.sh BUILD_DIR VERSION
set -u
build=$1 version=$2
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir "installed programs ü"
prefix=$work/usr

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }

programs=()
for p in "$prefix"/bin/*; do programs+=("$(basename "$p")"); done
((${#programs[@]} >= 10)) || fail_in install "only ${#programs[@]} programs installed"

# run NAME ARGS...: the installed program with no terminal and no input;
# sets rc, and leaves the output in $work/out and $work/err.
run() {
  local name=$1
  shift
  (cd "$work" && env -u ZR_CONSOLE -u ZR_KEYS setsid -w "$prefix/bin/$name" "$@" \
    </dev/null >"$work/out" 2>"$work/err")
  rc=$?
}

for name in "${programs[@]}"; do
  run "$name" --version
  if [[ $rc -ne 0 ]]; then
    fail_in "$name --version" "exit code $rc: $(head -c 300 "$work/err")"
  else
    line=$(cat "$work/out")
    [[ $(wc -l <"$work/out") -eq 1 && $line == "$name $version"* ]] ||
      fail_in "$name --version" "printed '$line'"
    [[ ! -s $work/err ]] || fail_in "$name --version" "standard error: $(head -c 300 "$work/err")"
  fi

  run "$name" --help
  if [[ $rc -ne 0 ]]; then
    fail_in "$name --help" "exit code $rc: $(head -c 300 "$work/err")"
  else
    grep -q '[a-z]' "$work/out" || fail_in "$name --help" "no usage on the standard output"
    [[ ! -s $work/err ]] || fail_in "$name --help" "standard error: $(head -c 300 "$work/err")"
  fi

  run "$name" --no-such-option
  [[ $rc -eq 2 ]] || fail_in "$name --no-such-option" "exit code $rc, not 2"
  [[ $(wc -l <"$work/err") -eq 1 ]] ||
    fail_in "$name --no-such-option" "standard error is not one line: $(head -c 300 "$work/err")"
  [[ ! -s $work/out ]] || fail_in "$name --no-such-option" "wrote to the standard output"

  [[ -f $prefix/share/man/man1/$name.1.gz ]] || fail_in "$name" "no manual page share/man/man1/$name.1.gz"
done

# Every page renders without a warning (as lintian checks them).
pages=0
for page in "$prefix"/share/man/man*/*.gz; do
  [[ -f $page ]] || continue
  pages=$((pages + 1))
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail_in "$(basename "$page")" "$warnings"
  zcat "$page" | grep -q '^\.SH "*SEE ALSO' || fail_in "$(basename "$page")" "no SEE ALSO section"
done
[[ -f $prefix/share/man/man5/keepsake.5.gz ]] || fail_in man "no keepsake(5)"

for tool in keepsake-csv zrdump zrc qx-passwd; do
  [[ -f $prefix/share/bash-completion/completions/$tool ]] || fail_in "$tool" "no bash completion"
done

# Nothing else: no benchmarks, test programs or libraries.
unexpected=$(cd "$prefix" && find . -type f | grep -Ev \
  '^\./(bin/[^/]+|share/keepsake/[^/]+|share/keepsake/photos/[^/]+\.png|share/man/man[1-8]/[^/]+\.gz|share/bash-completion/completions/[^/]+|share/doc/keepsake/(copyright|changelog\.gz))$')
[[ -z $unexpected ]] || fail_in install "unexpected files: $unexpected"

echo "installed programs: ${#programs[@]}, manual pages: $pages"
e2e_finish "all checks passed"
