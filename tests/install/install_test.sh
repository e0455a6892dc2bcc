#!/usr/bin/env bash
# The installed program as a user gets it: `cmake --install` into a temporary prefix, the
# installed command line on a generated database, its manual page and completion against its
# help text, and the Debian package's file list and dependencies.
# Arguments: BUILD_DIR VERSION WINDOW (ON or OFF)
set -euo pipefail
build=$1 version=$2 window=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
cli=$prefix/bin/korax2web-cli
files=(bin/korax2web-cli share/man/man1/korax2web-cli.1.gz share/bash-completion/completions/korax2web-cli
    lib/systemd/system/korax2web-serve.service)
if [ "$window" = ON ]; then
    files+=(bin/korax2web share/applications/korax2web.desktop share/icons/hicolor/scalable/apps/korax2web.svg
        share/man/man1/korax2web.1.gz)
fi
for f in "${files[@]}"; do [ -f "$prefix/$f" ] || fail "not installed: $f"; done

# One version everywhere.
[ "$("$cli" --version)" = "korax2web-cli $version" ] || fail "korax2web-cli --version: $("$cli" --version)"
for page in "$prefix"/share/man/man1/*.1.gz; do
    gzip -dc "$page" | grep -q "Korax2Web $version" || fail "version not in $(basename "$page")"
    if command -v groff >/dev/null; then
        warnings=$(gzip -dc "$page" | groff -man -ww -z -K utf8 2>&1) || fail "groff on $(basename "$page")"
        [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    fi
done
if [ "$window" = ON ]; then
    [ "$("$prefix/bin/korax2web" --version)" = "korax2web $version" ] || fail "korax2web --version"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$prefix/share/applications/korax2web.desktop" || fail "desktop file"
    fi
fi

# The service file as systemd reads it, its program the one installed here: no warning.
if command -v systemd-analyze >/dev/null; then
    mkdir "$tmp/unit"
    sed "s|^ExecStart=/usr/bin/korax2web-cli |ExecStart=$cli |" "$prefix/lib/systemd/system/korax2web-serve.service" \
        >"$tmp/unit/korax2web-serve.service"
    grep -q "^ExecStart=$cli " "$tmp/unit/korax2web-serve.service" || fail "service: ExecStart"
    verified=$(systemd-analyze verify --man=no "$tmp/unit/korax2web-serve.service" 2>&1) || fail "service: $verified"
    [ -z "$verified" ] || fail "service: $verified"
fi

# The installed command line on a generated database, in a folder of its own.
export KORAX2WEB_SETTINGS_DIR=$tmp/settings
(cd "$tmp" && "$cli" demo demo >/dev/null) || fail "demo"
db=$tmp/demo/trakondatv1.mdb
races=$("$cli" --db "$db" races) || fail "races"
[ "$(wc -l <<<"$races")" -ge 2 ] || fail "races: $races"
newest=$(tail -n 1 <<<"$races" | cut -f2)
mkdir "$tmp/out"
report=$("$cli" --db "$db" report --race "$newest" --out "$tmp/out") || fail "report"
[ -s "$report" ] && [ "$(dirname "$report")" -ef "$tmp/out" ] || fail "report file: $report"
grep -qa "</html>" "$report" || fail "report without its end"
if [ "$window" = ON ]; then
    # The installed window starts on the same database and saves its picture.
    mkdir -m 700 "$tmp/runtime"
    (cd "$tmp/demo" && QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/runtime KORAX2WEB_SCREENSHOT=$tmp/window.png \
        "$prefix/bin/korax2web") || fail "the installed window"
    [ -s "$tmp/window.png" ] || fail "no picture of the installed window"
fi

# Every command of the help text has its entry in the manual page, and the completion offers
# the commands and a command's options as the help text gives them.
commands=$("$cli" --help | awk '/^Befehle:/ { f = 1; next } /^$/ { f = 0 } f { print $1 }')
[ "$(wc -l <<<"$commands")" -ge 8 ] || fail "commands in --help: $commands"
page=$(gzip -dc "$prefix/share/man/man1/korax2web-cli.1.gz")
for c in $commands; do
    grep -q "^\\\\fB$c\\\\fP\|^\.B $c\$\|^\\\\fB$c " <<<"$page" || fail "manual page lacks the command $c"
done
# shellcheck source=/dev/null
source "$prefix/share/bash-completion/completions/korax2web-cli"
complete_line() { # WORDS...: the completions of the last word
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _korax2web_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
[ "$(complete_line "")" = "$(sort <<<"$commands" | tr '\n' ' ')" ] || fail "completion of commands: $(complete_line "")"
[ "$(complete_line r)" = "races report " ] || fail "completion of r: $(complete_line r)"
[ "$(complete_line --)" = "--db --help --version " ] || fail "completion of global options: $(complete_line --)"
[ "$(complete_line --db "$db" report --)" = "--out --race --set " ] || fail "completion of report's options: $(complete_line --db "$db" report --)"
[ "$(complete_line --db "$db" srt --race "")" = "$(cut -f2 <<<"$races" | sort | tr '\n' ' ')" ] || fail "completion of race ids"
[ "$(complete_line show --set Farbe)" = "Farbe1= Farbe2= Farbe3= Farbe4= Farbe5= Farbe6= Farbe7= Farbe8= " ] ||
    fail "completion of --set keys: $(complete_line show --set Farbe)"

# The package: its files and the dependencies that dpkg-shlibdeps found.
if command -v dpkg-deb >/dev/null; then
    cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >/dev/null || fail "cpack"
    deb=$(echo "$tmp"/package/korax2web_"$version"_*.deb)
    [ -f "$deb" ] || fail "no package"
    listing=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
    for f in "${files[@]}"; do grep -qx "./usr/$f" <<<"$listing" || fail "package lacks /usr/$f"; done
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for d in libqt6core6 libicu qt6-translations-l10n; do
        grep -q "$d" <<<"$depends" || fail "package does not depend on $d: $depends"
    done
fi
echo "installed, run and packaged: version $version"
