#!/usr/bin/env bash
# The layers of the code and what each may include: pictures/ (plain C++, no
# Qt) nothing from card/, files/ or app/; card/ nothing from files/ or app/;
# files/ nothing from app/. Prints every include that breaks a rule and fails.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
check() {  # check FOLDER PATTERN WHY
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($2)" "$root/$1" || true)
  if [ -n "$hits" ]; then
    echo "$1/ must not include $3:"
    echo "${hits//$root\//}"
    status=1
  fi
}
check pictures 'card/|files/|app/|Q[A-Za-z]*[>/]' 'card/, files/, app/ or Qt'
check card 'files/|app/' 'files/ or app/'
check files 'app/' 'app/'
[ $status -eq 0 ] && echo "include rules: every layer includes only what it may"
exit $status
