# What the batch benchmarks share (sourced, after `set -euo pipefail`): the
# renderer of the build given as $1 (default build/perf), a scratch folder
# removed at exit, the 200-card list the Pillow script makes too (names
# 张三0…, sexes and templates in turn), and the timing helpers.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/perf}
render=$build/tools/render/tessivanev-render
count=200
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sexes=(男 女 保密)
{
  echo "name,sex,age,template,date,file"
  for ((i = 0; i < count; i++)); do
    printf '张三%d,%s,%d,%d,2025-01-09,card-%04d.bmp\n' "$i" "${sexes[i % 3]}" $((20 + i % 50)) $((i % 4 + 1)) $((i + 1))
  done
} >"$work/cards.csv"

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
# CPU microseconds (user + system) of a command, from GNU time.
cpu() { /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null && awk '{ printf "%d", ($1 + $2) * 1e6 }' "$work/cpu"; }
