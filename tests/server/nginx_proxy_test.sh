#!/usr/bin/env bash
# nginx in front of `serve` with the shipped configuration, all on loopback: the event stream
# comes through unbuffered, the ETag and its 304 come through, a page is kept for a second, and
# while `serve` is away the static site answers.
# Arguments: CLI CONF. Exits 77 (skipped) where nginx is not installed.
set -euo pipefail
cli=$1 conf=$2
command -v nginx >/dev/null || { echo "nginx is not installed"; exit 77; }
tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export KORAX2WEB_SETTINGS_DIR=$tmp/settings

(cd "$tmp" && "$cli" demo demo >/dev/null) || fail "demo"
db=$tmp/demo/trakondatv1.mdb
"$cli" --db "$db" site --out "$tmp/site" >/dev/null || fail "site"
chmod -R a+rX "$tmp/site"
"$cli" --db "$db" serve --listen 127.0.0.1:0 >"$tmp/serve.out" 2>&1 &
serve_pid=$!
pids+=("$serve_pid")
port=
for _ in $(seq 100); do
    port=$(grep -o 'http://127.0.0.1:[0-9]*' "$tmp/serve.out" | head -1 | sed 's/.*://') || true
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "serve did not start: $(cat "$tmp/serve.out")"

# The shipped file with this test's addresses and folders. The front port is one the system
# just had free; another program may take it before nginx binds it, so a few are tried.
mkdir -p "$tmp/nginx/logs" "$tmp/cache"
chmod 777 "$tmp/cache"
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
start_nginx() { # FRONT -> 0 once nginx answers on it
    sed -e "s|server 127.0.0.1:8080;|server 127.0.0.1:$port;|" -e "s|listen 80;|listen 127.0.0.1:$1;|" \
        -e "s|/var/cache/nginx/korax2web|$tmp/cache|" -e "s|/var/www/korax2web|$tmp/site|" "$conf" >"$tmp/korax2web.conf"
    cat >"$tmp/nginx.conf" <<CONF
daemon off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log;
events { worker_connections 256; }
http {
    access_log off;
    include /etc/nginx/mime.types;
    include $tmp/korax2web.conf;
}
CONF
    nginx -t -p "$tmp/nginx" -c "$tmp/nginx.conf" 2>"$tmp/nginx-t.out" || fail "nginx -t: $(cat "$tmp/nginx-t.out")"
    nginx -p "$tmp/nginx" -c "$tmp/nginx.conf" &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || return 1
        curl -s -o /dev/null "http://127.0.0.1:$1/api/live" && return 0
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return 1
}
front=
for _ in 1 2 3 4 5; do
    candidate=$(free_port)
    if start_nginx "$candidate"; then front=$candidate; break; fi
done
[ -n "$front" ] || fail "nginx did not start: $(tail -3 "$tmp/nginx/error.log" 2>/dev/null)"
direct=http://127.0.0.1:$port proxied=http://127.0.0.1:$front

header() { # NAME HEADERS -> value
    grep -i "^$1:" <<<"$2" | head -1 | cut -d: -f2- | tr -d '\r' | sed 's/^ //'
}

# The ETag of the state, and the 304 that stands for it.
tag=$(header etag "$(curl -s -D - -o /dev/null "$direct/api/live")")
[ -n "$tag" ] || fail "no ETag from serve"
through=$(curl -s -D - -o /dev/null "$proxied/api/live")
[ "$(header etag "$through")" = "$tag" ] || fail "ETag through nginx: $through"
code=$(curl -s -o /dev/null -w '%{http_code}' -H "If-None-Match: $tag" "$proxied/api/live")
[ "$code" = 304 ] || fail "If-None-Match through nginx: $code"

# A page is kept: the second ask within the second is nginx's.
curl -s -o /dev/null "$proxied/fahrer"
second=$(curl -s -D - -o /dev/null "$proxied/fahrer")
[ "$(header x-cache-status "$second")" = HIT ] || fail "the page was not kept: $second"
[ "$(header content-security-policy "$second")" = "default-src 'self'" ] || fail "CSP through nginx"

# The event stream comes through at once, not when a buffer is full.
events=$(curl -s -N --max-time 2 "$proxied/api/events" || true)
grep -q '^data: {' <<<"$events" || fail "no event through nginx within 2 s: $events"

# serve away: the static site answers.
kill "$serve_pid"
wait "$serve_pid" 2>/dev/null || true
sleep 1.2
page=$(curl -s -w '\n%{http_code}' "$proxied/")
[ "$(tail -n 1 <<<"$page")" = 200 ] || fail "no static fallback: $(tail -n 1 <<<"$page")"
grep -q "Rennarchiv" <<<"$page" || fail "the fallback is not the site's archive"
echo "ok"
