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
# A table of command lines: exit status, whole stderr, and a line stdout must hold ("" for any).
while IFS='|' read -r want_status want_err want_out args; do
  [[ -z $want_status || $want_status == \#* ]] && continue
  eval "set -- $args"
  run "$want_status" "$want_err" -- "$@"
  [[ -z $want_out ]] || grep -qxF -- "$want_out" "$work/stdout" ||
    fail "vkpack $args: stdout lacks '$want_out': $(head -3 "$work/stdout")"
done <<'TABLE'
0||Usage: vkpack COMMAND [OPTION]... [PACKAGE]|--help
0||Usage: vkpack COMMAND [OPTION]... [PACKAGE]|-h
0||Usage: vkpack build --source DIR --output DIR --name NAME [OPTION]...|build --help
0||Usage: vkpack build --source DIR --output DIR --name NAME [OPTION]...|help build
0||Usage: vkpack verify PACKAGE.vkpf --source DIR [--exclude PATTERN]...|verify -h
0||Usage: vkpack list [--json] PACKAGE.vkpf|list --help
2|vkpack: no command given; try vkpack --help||
2|vkpack: unknown command "seal"; try vkpack --help||seal
2|vkpack: --force: unknown option for build; try vkpack build --help||build --force
2|vkpack: --force: unknown option for build; try vkpack build --help||build --force=yes
2|vkpack: --quiet: takes no value; try vkpack build --help||build --quiet=yes
2|vkpack: --output: needs a value; try vkpack build --help||build -s . --output
2|vkpack: --token: give only one of --password, --password-file and --token||build --password a --token
2|vkpack: --name: given twice; give it once||build --name a --name b
2|vkpack: --threads: give a whole number from 1 to 4096, not "zero"||build -j zero
2|vkpack: build takes no operands, only options ("-q"); try vkpack build --help||build -- -q
2|vkpack: inspect takes exactly one package file; try vkpack inspect --help||inspect
2|vkpack: --source: Enter the location of the website files.||verify x.vkpf
TABLE
run 0 "" -- --version
[[ $(cat "$work/stdout") =~ ^vkpack\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed $(cat "$work/stdout")"
run 0 "" -- -V

# --- the window's checks, in its order and with its words (2)
file=$work/plain.txt
echo 'a plain text file, long enough to hold an end record' >"$file"
long=$(printf 'p%.0s' {1..113})
run 2 "vkpack: --source: Enter the location of the website files." -- build
run 2 "vkpack: --source: Enter the location of the website files." -- build --output "$out" --name n
run 2 "vkpack: --output: Enter the location of the output folder." -- build --source "$src" --name n
run 2 "vkpack: --source: Source folder path is not valid folder path" -- build --source "$work/none" --output "$out"
run 2 "vkpack: --source: Source folder path is not valid folder path" -- build --source "$file" --output "$file"
run 2 "vkpack: --output: Output folder path is not valid folder path" -- build --source "$src" --output "$file"
run 2 "vkpack: --name: Enter the name of the archive file." -- build --source "$src" --output "$out" --password "$long"
run 2 'vkpack: --name: The archive name cannot contain "\": a file name may not hold / \ : * ? " < > | or control characters.' \
  -- build --source "$src" --output "$out" --name 'a\b'
run 2 'vkpack: --name: The archive name cannot be "..".' -- build --source "$src" --output "$out" --name ..
run 2 "vkpack: --password: The viewer password is 113 bytes long; a package holds at most 112." \
  -- build --source "$src" --output "$out" --name n --password "$long"
run 2 "vkpack: --expires: 2027-02-29 is not a date and time of the form YYYY-MM-DD[THH:MM[:SS]]" \
  -- build --source "$src" --output "$out" --name n --expires 2027-02-29
run 2 "vkpack: --password-file: cannot read $work/none: no such file or directory" \
  -- build --source "$src" --output "$out" --name n --password-file "$work/none"
# An endless password file ends at once with the usual refusal.
run 2 "vkpack: --password-file: The viewer password in /dev/zero is longer than 112 bytes; a package holds at most 112." \
  -- build --source "$src" --output "$out" --name n --password-file /dev/zero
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
# Without an older package, nothing is said to be "as it was".
run 1 "vkpack: pipe is a FIFO, not a file; it cannot be packed
vkpack: no package written" -- build --source "$src" --output "$out" --name fresh
# Left out by --exclude, the FIFO is no problem; the dry run says what the build would pack.
run 0 "" -- build --source "$src" --output "$out" --name fresh --dry-run --exclude pipe
[[ $(cat "$work/stdout") == "$out/fresh.vkpf: 3 files, 31 bytes; dry run, nothing written" ]] ||
  fail "dry run printed '$(cat "$work/stdout")'"
[[ -e $out/fresh.vkpf ]] && fail "the dry run wrote a package"
run 1 "vkpack: pipe is a FIFO, not a file; it cannot be packed" -- build --source "$src" --output "$out" --name fresh --dry-run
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
  # A copy the other user can reach: the build tree may sit in a folder only its owner enters.
  install -m 755 "$vkpack" "$work/vkpack-copy"
  "${as_nobody[@]}" timeout 30 "$work/vkpack-copy" build --source "$src" --output "$out" --name site \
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
  grep -q '100%  .* files, ' "$work/tty" || fail "no progress on a terminal: $(cat "$work/tty")"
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

# --- the password from standard input
printf 'from-stdin\n' | "$vkpack" build -s "$src" -o "$out" -n stdin --password-file - >/dev/null 2>"$work/stderr" ||
  fail "--password-file - failed: $(cat "$work/stderr")"
"$vkpack" inspect "$out/stdin.vkpf" | grep -q 'viewer password set, 10 bytes' || fail "the password from stdin was not stored"

# --- list and inspect --json: every entry, names as text, parsed by a real JSON reader
run 0 "" -- list "$out/site.vkpf"
[[ $(head -1 "$work/stdout") == m_ContentIndex.dat ]] || fail "list does not start with the index record"
[[ $(sort "$work/stdout") == $(unzip -Z1 "$out/site.vkpf" | sort) ]] || fail "list and unzip disagree"
run 0 "" -- inspect --json "$out/author_site.vkpf"
python3 - "$work/stdout" <<'PY' || fail "inspect --json: $(head -c 300 "$work/stdout")"
import json, sys
doc = json.load(open(sys.argv[1]))
names = [e["name"] for e in doc["entries"]]
assert names[0] == "m_ContentIndex.dat", names
assert sorted(names[1:]) == sorted([".htaccess", "index.html", "images/logo.png"]), names
assert all(e["problem"] is None and e["encrypted"] and e["method"] == "deflated" for e in doc["entries"])
assert doc["index"]["token_protected"] == 1 and doc["index"]["viewer_password_bytes"] == 0
assert doc["index"]["expiry_local_time"] == "2027-01-31T14:30:00", doc["index"]
assert doc["ok"] is True and doc["problems"] == []
PY
run 0 "" -- list --json "$out/site.vkpf"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert len(d["entries"]) == 4' "$work/stdout" ||
  fail "list --json is not the 4 entries"

# --- names that try to forge lines or drive the terminal are escaped, in messages and listings
evil=$work/evil
mkdir -p "$evil"
echo x >"$evil/plain.txt"
mkfifo "$evil/"$'bad\nvkpack: build succeeded'
run 1 'vkpack: bad\x0avkpack: build succeeded is a FIFO, not a file; it cannot be packed
vkpack: no package written' -- build -s "$evil" -o "$out" -n evil
rm "$evil/"$'bad\nvkpack: build succeeded'
echo t >"$evil/"$'title\e]0;owned\a'
run 0 "" -- build -s "$evil" -o "$out" -n evil
run 0 "" -- list "$out/evil.vkpf"
grep -qxF 'title\x1b]0;owned\x07' "$work/stdout" || fail "list printed a raw escape: $(od -c "$work/stdout" | head)"
run 0 "" -- inspect --json "$out/evil.vkpf"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert "title\x1b]0;owned\x07" in [e["name"] for e in d["entries"]]' \
  "$work/stdout" || fail "inspect --json lost the name's bytes"

# --- verify: the package against its folder, each difference on its own line
vsrc=$work/vsrc
mkdir -p "$vsrc/img" "$vsrc/.git"
echo 'page' >"$vsrc/index.html"
echo 'keep' >"$vsrc/img/a.png"
echo 'gone' >"$vsrc/old.txt"
echo 'repo' >"$vsrc/.git/HEAD"
echo 'backup' >"$vsrc/index.html.bak"
run 0 "" -- build -s "$vsrc" -o "$out" -n v --token --exclude .git --exclude '*.bak'
names=$(unzip -Z1 "$out/v.vkpf")
grep -q '\.git\|\.bak' <<<"$names" && fail "--exclude did not leave out .git and *.bak: $names"
run 0 "" -- verify "$out/v.vkpf" -s "$vsrc" --exclude .git --exclude '*.bak'
[[ $(cat "$work/stdout") == "$out/v.vkpf matches $vsrc: 3 files" ]] || fail "verify said '$(cat "$work/stdout")'"
echo 'edited' >"$vsrc/index.html"
echo 'new' >"$vsrc/img/new.txt"
rm "$vsrc/old.txt"
printf 1 >"$out/v.txt"
run 1 "vkpack: $out/v.vkpf does not match $vsrc: 4 differences" -- verify "$out/v.vkpf" --source "$vsrc" --exclude .git --exclude '*.bak'
[[ $(sort "$work/stdout") == "differs: index.html
only in the folder: img/new.txt
only in the package: old.txt
wrong receipt: $out/v.txt holds \"1\", the package's size is $(stat -c %s "$out/v.vkpf")" ]] ||
  fail "verify differences: $(cat "$work/stdout")"
run 1 "vkpack: $out/v.vkpf does not match $vsrc: 6 differences" -- verify "$out/v.vkpf" --source "$vsrc"

# --- rebuilds: unchanged files taken from the older package, or all afresh with --no-reuse, or
# over random bytes under the package's name; each package matches the folder
for how in "" --no-reuse random; do
  if [[ $how == random ]]; then
    head -c 5000 /dev/urandom >"$out/v.vkpf"
    how=""
  fi
  echo "edit $how" >>"$vsrc/img/a.png"
  # shellcheck disable=SC2086
  run 0 "" -- build -s "$vsrc" -o "$out" -n v $how --exclude .git --exclude '*.bak'
  run 0 "" -- verify "$out/v.vkpf" -s "$vsrc" --exclude .git --exclude '*.bak'
done

# --- --verbose names each file; a terminal shows percent, rate and time left
"$vkpack" build -s "$vsrc" -o "$out" -n verbose --verbose --exclude .git >/dev/null 2>"$work/stderr" ||
  fail "the verbose build failed: $(cat "$work/stderr")"
[[ $(sort "$work/stderr") == $(printf 'img/a.png\nimg/new.txt\nindex.html\nindex.html.bak') ]] ||
  fail "--verbose named: $(cat "$work/stderr")"

# --- a write error on standard output is a failure, as in GNU tools (the package stays)
if [[ -w /dev/full ]]; then
  for args in "build -s $src -o $out -n full" "inspect $out/site.vkpf" "list $out/site.vkpf" "--help" \
    "verify $out/site.vkpf -s $src"; do
    # shellcheck disable=SC2086
    "$vkpack" $args >/dev/full 2>"$work/stderr"
    status=$?
    [[ $status == 1 ]] || fail "vkpack $args >/dev/full exited $status"
    grep -qx 'vkpack: cannot write to standard output: no space left on device' "$work/stderr" ||
      fail "vkpack $args >/dev/full said '$(cat "$work/stderr")'"
  done
  [[ -s $out/full.vkpf ]] || fail "the build to /dev/full did not keep its package"
fi

# --- hostile packages end at once, in little memory
python3 - "$work/bomb.vkpf" <<'PY'
# 65,535 directory entries that all point at one deflated entry of 64 MiB of zeros.
import struct, sys, zlib
c = zlib.compressobj(9, zlib.DEFLATED, -15)
data = c.compress(bytes(64 << 20)) + c.flush()
crc = zlib.crc32(bytes(64 << 20))
local = struct.pack('<IHHHHHIIIHH', 0x04034B50, 20, 0, 8, 0, 0, crc, len(data), 64 << 20, 1, 0) + b'z'
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 0x0B17, 20, 0, 8, 0, 0, crc, len(data), 64 << 20,
                      1, 0, 0, 0, 0, 0x80000000, 0) + b'z'
body = local + data
directory = central * 65535
end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 65535, 65535, len(directory), len(body), 0)
open(sys.argv[1], 'wb').write(body + directory + end)
PY
truncate -s $((3 << 30)) "$work/sparse.vkpf"
printf 'PK\x05\x06\0\0\0\0\xff\xff\xff\xff\0\0\0\xc0\0\0\0\0\0\0' >>"$work/sparse.vkpf"
for hostile in bomb sparse; do
  for command in inspect list "inspect --json" "verify --source $src"; do
    # shellcheck disable=SC2086
    /usr/bin/time -f '%e %M' -o "$work/time" timeout 20 "$vkpack" $command "$work/$hostile.vkpf" >/dev/null 2>"$work/stderr"
    status=$?
    read -r seconds kib < <(tail -1 "$work/time")
    [[ $status == 1 ]] || fail "$command of the $hostile package exited $status"
    grep -q 'share one local header\|central directory header 1 is missing' "$work/stderr" ||
      fail "$command of the $hostile package: $(cat "$work/stderr")"
    echo "note: $command of the $hostile package refused in ${seconds} s, peak ${kib} KiB" >&2
    ((kib < 262144)) || fail "$command of the $hostile package took $kib KiB"
  done
done
rm -f "$work/sparse.vkpf" "$work/bomb.vkpf"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "vkpack command-line checks passed"
