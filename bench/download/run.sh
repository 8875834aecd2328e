#!/bin/sh
# A 1 GB download from loopback: the host's streamed download against curl, in turn, five times each.
#   bench/download/run.sh [build-dir]
set -eu
build=${1:-build}
bin="$build/corvane_bench_download"
dir=$(mktemp -d)
trap 'kill $server 2>/dev/null; rm -rf "$dir"' EXIT
"$bin" serve "$dir/port" &
server=$!
while [ ! -s "$dir/port" ]; do sleep 0.1; done
url="http://127.0.0.1:$(cat "$dir/port")/1073741824"
for i in 1 2 3 4 5; do
  /usr/bin/time -f "corvane %e s" "$bin" fetch "$url" "$dir/ours" 2>&1 | grep -v events
  /usr/bin/time -f "curl    %e s" curl -s -o "$dir/theirs" "$url"
  rm -f "$dir/ours" "$dir/theirs"
done
