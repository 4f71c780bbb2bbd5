#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR under /usr and checks the tree:
# every file in its place, the desktop entry and the AppStream metadata valid,
# both manual pages rendered by man without a warning and listing every
# command, the bash completion completing commands and options.
# Usage: install_tree_test.sh BUILD_DIR
set -uo pipefail
build="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done
[ -r /usr/share/bash-completion/bash_completion ] || fail "bash-completion is missing (scripts/setup.sh installs it)"
((failures == 0)) || exit 1

if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root.log" 2>&1; then
  cat "$root.log" >&2
  rm -f "$root.log"
  fail "cmake --install failed"
  exit 1
fi
rm -f "$root.log"

id=sk.mavora.Mavora
usr="$root/usr"
for file in bin/mavora bin/mavora-cli \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/scalable/apps/$id.svg \
  share/icons/hicolor/48x48/apps/$id.png share/icons/hicolor/128x128/apps/$id.png \
  share/icons/hicolor/256x256/apps/$id.png \
  share/man/man1/mavora.1 share/man/man1/mavora-cli.1 \
  share/bash-completion/completions/mavora-cli; do
  [ -s "$usr/$file" ] || fail "/usr/$file is not installed"
done
for program in mavora mavora-cli; do
  [ -x "$usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done

# Each PNG is as large as its folder says (width and height in the IHDR chunk).
for size in 48 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -s "$png" ] || continue
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  w=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
  h=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
  [ "$w.$h" = "$size.$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done

desktop="$usr/share/applications/$id.desktop"
if out="$(desktop-file-validate "$desktop" 2>&1)"; then
  [ -z "$out" ] || fail "desktop-file-validate: $out"
else
  fail "desktop-file-validate: $out"
fi
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
[ -x "$usr/bin/${exec_line%% *}" ] || fail "the desktop entry starts \"$exec_line\", which is not installed in /usr/bin"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "the desktop entry's icon is not $id"

metainfo="$usr/share/metainfo/$id.metainfo.xml"
out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli validate: $out"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"

for page in mavora mavora-cli; do
  file="$usr/share/man/man1/$page.1"
  [ -s "$file" ] || continue
  text="$(MANWIDTH=80 man --warnings -l "$file" 2>"$root/man.err")" || fail "man -l $page.1 failed"
  [ -s "$root/man.err" ] && fail "man -l $page.1 warns: $(cat "$root/man.err")"
  [ -n "$text" ] || fail "man -l $page.1 shows nothing"
  if [ "$page" = mavora-cli ]; then
    commands="$("$usr/bin/mavora-cli" 2>&1 | sed -n 's/^usage: mavora-cli \([a-z]*\).*/\1/p')"
    [ -n "$commands" ] || fail "mavora-cli lists no commands"
    for command in $commands; do
      grep -qw -- "$command" <<<"$text" || fail "the manual page of mavora-cli does not show $command"
    done
  fi
done

# Completion as bash does it on <TAB>: the words so far, the cursor in the last.
complete_line() {
  PATH="$usr/bin:$PATH" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    _mavora_cli mavora-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' \
    bash "$usr/share/bash-completion/completions/mavora-cli" "$@"
}
got="$(complete_line mavora-cli s | tr '\n' ' ')"
[ "$got" = "scan search sql stats " ] || fail "mavora-cli s<TAB> gives \"$got\""
got="$(complete_line mavora-cli "" | grep -c .)"
want=$(($(printf '%s\n' $commands | grep -c .) + 2))
[ "$got" = "$want" ] || fail "mavora-cli <TAB> gives $got words, not the $want commands and options"
got="$(complete_line mavora-cli list /tmp --f | tr '\n' ' ')"
[ "$got" = "--files " ] || fail "mavora-cli list /tmp --f<TAB> gives \"$got\""
got="$(complete_line mavora-cli search /tmp --no- | tr '\n' ' ')"
[ "$got" = "--no-mp3 --no-mp4 --no-wma " ] || fail "mavora-cli search /tmp --no-<TAB> gives \"$got\""

if ((failures)); then
  echo "$failures failures" >&2
  exit 1
fi
echo "the installed tree is complete and valid"
