#!/usr/bin/env bash
# vkpack as a user meets it: exit status 0/1/2, one line per error on stderr, the window's
# checks in the window's order, and each refusal that keeps a package whole.
# Usage: vkpack_cli_test.sh path/to/vkpack
set -uo pipefail
vkpack=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run EXPECTED_STATUS EXPECTED_STDERR -- ARGS...: runs vkpack (never longer than 30 s), compares
# the exit status and the whole of stderr.
run() {
  local want_status=$1 want_err=$2
  shift 3
  timeout 30 "$vkpack" "$@" >"$work/stdout" 2>"$work/stderr"
  local status=$?
  [[ $status == "$want_status" ]] || fail "vkpack $* exited $status, expected $want_status ($(cat "$work/stderr"))"
  [[ $(cat "$work/stderr") == "$want_err" ]] ||
    fail "vkpack $*: stderr was '$(cat "$work/stderr")', expected '$want_err'"
}

src=$work/src out=$work/out
mkdir -p "$src/images" "$src/empty" "$out"
echo '<html>index</html>' >"$src/index.html"
echo 'logo' >"$src/images/logo.png"
echo 'hidden' >"$src/.htaccess"

# --- help, version, usage errors (2)
run 0 "" -- --help
grep -q '^  vkpack inspect PACKAGE.vkpf$' "$work/stdout" || fail "--help lacks the inspect line"
run 0 "" -- --version
[[ $(cat "$work/stdout") =~ ^vkpack\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed $(cat "$work/stdout")"
run 2 "vkpack: no command given; try vkpack --help" --
run 2 "vkpack: unknown command \"seal\"; try vkpack --help" -- seal
run 2 "vkpack: unknown option \"--force\" for build; try vkpack --help" -- build --force
run 2 "vkpack: give only one of --password, --password-file and --token" -- build --password a --token

# --- the window's checks, in its order and with its words (2)
file=$work/plain.txt
echo 'a plain text file, long enough to hold an end record' >"$file"
long=$(printf 'p%.0s' {1..113})
run 2 "vkpack: Enter the location of the website files." -- build
run 2 "vkpack: Enter the location of the website files." -- build --output "$out" --name n
run 2 "vkpack: Enter the location of the output folder." -- build --source "$src" --name n
run 2 "vkpack: Source folder path is not valid folder path" -- build --source "$work/none" --output "$out"
run 2 "vkpack: Source folder path is not valid folder path" -- build --source "$file" --output "$file"
run 2 "vkpack: Output folder path is not valid folder path" -- build --source "$src" --output "$file"
run 2 "vkpack: Enter the name of the archive file." -- build --source "$src" --output "$out" --password "$long"
run 2 'vkpack: The archive name cannot contain "\": a file name may not hold / \ : * ? " < > | or control characters.' \
  -- build --source "$src" --output "$out" --name 'a\b'
run 2 'vkpack: The archive name cannot be "..".' -- build --source "$src" --output "$out" --name ..
run 2 "vkpack: The viewer password is 113 bytes long; a package holds at most 112." \
  -- build --source "$src" --output "$out" --name n --password "$long"
run 2 "vkpack: --expires 2027-02-29 is not a date and time of the form YYYY-MM-DD[THH:MM[:SS]]" \
  -- build --source "$src" --output "$out" --name n --expires 2027-02-29
run 2 "vkpack: cannot read the password file $work/none: no such file or directory" \
  -- build --source "$src" --output "$out" --name n --password-file "$work/none"
[[ -z $(ls -A "$out") ]] || fail "refused builds wrote into the output folder: $(ls -A "$out")"

# --- a password build; stdout names the package, stderr stays quiet off a terminal
printf 'from-a-file\nsecond line\n' >"$work/pw"
run 0 "" -- build --source "$src" --output "$out" --name site --password-file "$work/pw"
[[ $(cat "$work/stdout") == "$out/site.vkpf" ]] || fail "build printed '$(cat "$work/stdout")'"
run 0 "" -- inspect "$out/site.vkpf"
grep -q 'protection: password; viewer password set, 11 bytes' "$work/stdout" ||
  fail "inspect does not show the 11-byte password from the file's first line"
grep -q 'expires:    never (status 0, valid)' "$work/stdout" || fail "inspect shows an expiry"
grep -q 'from-a-file' "$work/stdout" && fail "inspect shows the viewer password itself"
grep -q '^all 4 entries decrypt and match their CRC-32$' "$work/stdout" || fail "inspect summary: $(cat "$work/stdout")"
# Read the whole listing before looking at it: with pipefail, a reader that stops early would fail
# the pipeline whenever the lister is still writing.
listing=$(unzip -Z1 "$out/site.vkpf")
[[ ${listing%%$'\n'*} == m_ContentIndex.dat ]] || fail "the index record is not first"

# --- a token build with an expiry: receipt beside the package, exactly the size
run 0 "" -- build --source "$src/" --output "$out/" --name author_site --token --expires 2027-01-31T14:30
[[ $(cat "$work/stdout") == "$out/author_site.vkpf"$'\n'"$out/author_site.txt" ]] ||
  fail "token build printed '$(cat "$work/stdout")'"
[[ $(cat "$out/author_site.txt") == "$(stat -c %s "$out/author_site.vkpf")" ]] || fail "receipt is not the size"
size=$(stat -c %s "$out/author_site.vkpf")
[[ $(stat -c %s "$out/author_site.txt") == "${#size}" ]] || fail "receipt holds more than the digits"
run 0 "" -- inspect "$out/author_site.vkpf"
grep -q 'expires:    2027-01-31 14:30:00 local time (status 0, valid)' "$work/stdout" || fail "expiry not decoded"
grep -q 'protection: token' "$work/stdout" || fail "token flag not decoded"

# --- a receipt that cannot be written: the package stays, the failure is told (1)
mkdir "$out/blocked.txt"
run 1 "vkpack: The package was built, but its receipt $out/blocked.txt was not written: is a directory." \
  -- build --source "$src" --output "$out" --name blocked --token
[[ $(cat "$work/stdout") == "$out/blocked.vkpf" ]] || fail "the package path was not printed"

# --- a FIFO in the source: named, never opened, the old package kept (1)
cp "$out/site.vkpf" "$work/site.before"
mkfifo "$src/pipe"
run 1 "vkpack: pipe is a FIFO, not a file; it cannot be packed
vkpack: no package written; $out/site.vkpf is as it was" -- build --source "$src" --output "$out" --name site
cmp -s "$out/site.vkpf" "$work/site.before" || fail "the failed build changed the old package"
rm "$src/pipe"

# --- a build killed at any moment leaves the old package or the new one, never a torn one
mkdir -p "$work/big"
head -c 24000000 /dev/urandom >"$work/big/noise.bin"
run 0 "" -- build --source "$work/big" --output "$out" --name big
cp "$out/big.vkpf" "$work/big.before"
echo 'changed' >"$work/big/second.txt"
for delay in 0.05 0.2 0.5; do
  "$vkpack" build --source "$work/big" --output "$out" --name big --quiet >/dev/null 2>&1 &
  sleep "$delay"
  kill -9 $! 2>/dev/null
  wait $! 2>/dev/null
  if ! cmp -s "$out/big.vkpf" "$work/big.before"; then
    timeout 60 "$vkpack" inspect "$out/big.vkpf" >/dev/null 2>&1 ||
      fail "killed after ${delay}s: big.vkpf is neither the old package nor a sound new one"
  fi
  # The package being written has no name until it is complete: nothing is left behind.
  if compgen -G "$out/.vkpf-*" >/dev/null; then
    fail "killed after ${delay}s: left behind: $(cd "$out" && echo .vkpf-*)"
  fi
done
rm -f "$out"/.vkpf-*.tmp "$out"/big.vkpf

# --- an unreadable file, as a user who cannot read it (CI runs as root, which reads everything)
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
  chmod -R a+rX "$src" && chmod 777 "$out" && chmod 666 "$out/site.vkpf"
  echo secret >"$src/secret.txt" && chmod 600 "$src/secret.txt"
  as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${as_nobody[@]}" timeout 30 "$vkpack" build --source "$src" --output "$out" --name site \
    >"$work/stdout" 2>"$work/stderr"
  status=$?
  [[ $status == 1 ]] || fail "unreadable file: exit $status"
  [[ $(head -1 "$work/stderr") == "vkpack: cannot read secret.txt: permission denied" ]] ||
    fail "unreadable file: stderr '$(cat "$work/stderr")'"
  cmp -s "$out/site.vkpf" "$work/site.before" || fail "unreadable file: the old package changed"
  [[ $(ls -A "$out" | grep -c '^\.vkpf-') == 0 ]] || fail "a temporary file was left behind"
  rm "$src/secret.txt"
else
  echo "note: not root; the unreadable-file case needs setpriv as root" >&2
fi

# --- a link loop ends; output inside source leaves out the package being written
ln -s .. "$src/images/loop"
mkdir "$src/out"
run 0 "" -- build --source "$src" --output "$src/out" --name inner --token
run 0 "" -- build --source "$src" --output "$src/out" --name inner --token
names=$(unzip -Z1 "$src/out/inner.vkpf")
grep -qx 'out/inner.txt' <<<"$names" || fail "the earlier receipt was not packed"
grep -q 'inner.vkpf\|\.vkpf-' <<<"$names" && fail "the package packed itself: $names"
grep -q 'loop' <<<"$names" && fail "the link loop was followed: $names"
rm "$src/images/loop"

# --- progress on a terminal, and --quiet silences it
if command -v script >/dev/null; then
  script -qec "$vkpack build --source $src --output $out --name tty" /dev/null >"$work/tty" 2>&1
  grep -q 'files, ' "$work/tty" || fail "no progress on a terminal: $(cat "$work/tty")"
  script -qec "$vkpack build --source $src --output $out --name tty --quiet" /dev/null >"$work/tty" 2>&1
  grep -q 'files, ' "$work/tty" && fail "--quiet still showed progress"
fi

# --- inspect finds damage (1)
cp "$out/site.vkpf" "$work/damaged.vkpf"
# Four bytes in the last entry's data, just before its 16-byte descriptor and the directory.
directory=$(od -An -tu4 -j $(($(stat -c %s "$work/damaged.vkpf") - 6)) -N4 "$work/damaged.vkpf")
printf '\xff\xff\xff\xff' | dd of="$work/damaged.vkpf" bs=1 seek=$((directory - 20)) conv=notrunc status=none
timeout 30 "$vkpack" inspect "$work/damaged.vkpf" >"$work/stdout" 2>"$work/stderr"
[[ $? == 1 ]] || fail "inspect passed a damaged package"
grep -q 'FAILED' "$work/stdout" || fail "inspect did not mark the damaged entry"
run 1 "vkpack: $file is not a package: no end-of-central-directory record" -- inspect "$file"
run 1 "vkpack: cannot open $work/none.vkpf: no such file or directory" -- inspect "$work/none.vkpf"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "vkpack command-line checks passed"
