#!/usr/bin/env bash
# Benchmarks of the update download and the address classes:
#  - an update of 50 files totalling 20 MB from the demo site on loopback, downloaded as the
#    download dialog does: time, throughput and peak memory of the process, against curl
#    fetching the same files to disk in the same run;
#  - the same 20 MB as 2 files of 10 MB: the peak memory must stay where it was;
#  - 100,000 ClassifyUrl calls.
# Uses the build in $VELORA_BUILD_DIR (default build/); RUNS sets the repetitions (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${VELORA_BUILD_DIR:-build}")
runs=${RUNS:-3}
cmake --build "$build_dir" -j"${VELORA_JOBS:-$(nproc)}" --target velora-update-bench velora-demosite >/dev/null
bench="$build_dir/bench/velora-update-bench"
site="$build_dir/tools/demosite/velora-demosite"
export QT_QPA_PLATFORM=offscreen

scratch=$(mktemp -d)
site_pid=
cleanup() {
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# start_site FILES SIZE: the demo site offering FILES files of SIZE bytes; sets $port.
start_site() {
  if [ -n "$site_pid" ]; then
    kill "$site_pid"
    wait "$site_pid" 2>/dev/null || true
  fi
  : > "$scratch/site.out"
  "$site" --port 0 --update files --files "$1" --file-size "$2" > "$scratch/site.out" &
  site_pid=$!
  until grep -q '^port ' "$scratch/site.out"; do sleep 0.05; done
  port=$(awk '{print $2}' "$scratch/site.out")
}

# field NAME LINE: the value of NAME=value in LINE.
field() { tr ' ' '\n' <<< "$2" | sed -n "s/^$1=//p"; }

# curl_fetch FILES: fetches the files over one connection; prints the wall-clock time of the
# curl process and the sum of its transfer times (the process's own start left out).
curl_fetch() {
  local args=() i
  for i in $(seq -f '%02g' 1 "$1"); do
    args+=(-o "$scratch/curl/file-$i.bin" "http://127.0.0.1:$port/update/files/file-$i.bin")
  done
  rm -rf "$scratch/curl"
  mkdir -p "$scratch/curl"
  local start end
  start=$(date +%s.%N)
  curl -s -w '%{time_total}\n' "${args[@]}" > "$scratch/curl-times"
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" '{ t += $1 } END { printf "%.3f %.3f", e - s, t }' "$scratch/curl-times"
}

# median: the median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

total=$((20 * 1024 * 1024))
echo "== Update download: 50 files, $total bytes, loopback"
start_site 50 $((total / 50))
# The site's first answers bring its files into memory; both programs meet a warm site.
curl_fetch 50 > /dev/null
against_process=()
against_transfers=()
for run in $(seq "$runs"); do
  ours=$("$bench" download "127.0.0.1:$port")
  read -r curl_wall curl_transfers <<< "$(curl_fetch 50)"
  s=$(field seconds "$ours")
  awk -v run="$run" -v b="$(field bytes "$ours")" -v s="$s" -v d="$(field download_seconds "$ours")" \
      -v c="$curl_wall" -v t="$curl_transfers" -v rss="$(field peak_rss_kb "$ours")" \
    'BEGIN { printf "run %d: velora %.3f s in all, %.3f s downloading (%.1f MB/s, peak RSS %d kB); " \
                    "curl %.3f s as a process, %.3f s in its transfers (%.1f MB/s); " \
                    "throughput against curl: %.2f of the process, %.2f of the transfers\n",
             run, s, d, b / d / 1048576, rss, c, t, b / t / 1048576, c / s, t / s }'
  against_process+=("$(awk -v s="$s" -v c="$curl_wall" 'BEGIN { printf "%.2f", c / s }')")
  against_transfers+=("$(awk -v s="$s" -v t="$curl_transfers" 'BEGIN { printf "%.2f", t / s }')")
done
echo "median throughput against curl: $(printf '%s\n' "${against_process[@]}" | median) of the process," \
     "$(printf '%s\n' "${against_transfers[@]}" | median) of its transfers alone"

echo "== Same 20 MB as 2 files of 10 MB: peak memory"
start_site 2 $((total / 2))
ours=$("$bench" download "127.0.0.1:$port")
echo "velora $(field seconds "$ours") s, peak RSS $(field peak_rss_kb "$ours") kB (before the download $(field peak_rss_before_kb "$ours") kB)"

echo "== ClassifyUrl"
"$bench" classify 100000
