#!/usr/bin/env bash
# Sets up, builds what it runs in a release build (the data-entry program,
# the sample maker, the support files, and the menu front end with the
# programs its delivered menu runs, which the README starts next; no test
# programs), prepares the default data directory and starts the data-entry
# program on it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
cmake --preset release >/dev/null
jobs=$(nproc)
if ((jobs > 8)); then jobs=8; fi
cmake --build build -j "$jobs" --target keepsake keepsake-sample zr_resources qx qx-launch qx-passwd salvo ksheet kcolumn
data=${KEEPSAKE_DATA:-$top/data}
if [[ -x build/bin/keepsake ]]; then
  if [[ ! -d "$data" ]]; then
    mkdir -p "$data"
    if [[ -x build/bin/keepsake-sample ]]; then
      build/bin/keepsake-sample "$data"
    fi
  fi
  cd "$data"
  exec "$top/build/bin/keepsake" "$data/"
fi
echo "The data-entry program is not built yet; programs in build/bin:" >&2
ls build/bin >&2
