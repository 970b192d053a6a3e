#!/usr/bin/env bash
# The bash completion completes vkpack's commands and each command's options, and folders after
# --source. Usage: vkpack_completion_test.sh packaging/vkpack.bash-completion
set -uo pipefail
completion=$(realpath "$1")
[[ -r /usr/share/bash-completion/bash_completion ]] || { echo "bash-completion is not installed"; exit 77; }
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/site" "$work/sites" && touch "$work/site.txt"
failures=0

# complete LINE EXPECTED...: completes the last word of LINE and compares the sorted candidates.
complete_line() {
  local line=$1
  shift
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _vkpack vkpack "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line' completed to '$got', expected '$want'" >&2
    failures=$((failures + 1))
  fi
}

complete_line "vkpack " build inspect list verify help --help --version
complete_line "vkpack in" inspect
complete_line "vkpack help v" verify
complete_line "vkpack build --d" --dry-run
complete_line "vkpack build --no" --no-reuse
complete_line "vkpack build --ex" --exclude --expires
complete_line "vkpack build -s x --to" --token
complete_line "vkpack inspect --" --json --help
complete_line "vkpack verify p.vkpf --s" --source
complete_line "vkpack build --source $work/si" "$work/site" "$work/sites"

((failures == 0)) || exit 1
echo "vkpack completion checks passed"
