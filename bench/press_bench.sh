#!/usr/bin/env bash
# One run comparing two builds of the program (for instance main's before a change and the
# change): a logging program's request with the kept drawing warm and cold, a rejected
# request, a one-card Pillow script (../shared/bench/peer_pil.py) as the peer, the peak
# memory of a request, a two-job batch of CARDS cards, and zavazo-live's one card and burst
# of 1000 (live_bench). Every figure alternates the builds round by round, so that the
# machine's fast and slow phases fall on both; medians.
# usage: bench/press_bench.sh BEFORE_BUILD [AFTER_BUILD=build] [RUNS=15] [CARDS=1000]
#   Each build folder holds src/zavazo, src/zavazo-batch and bench/live_bench (any build
#   type; compare like with like). BEFORE's warm request has its own cache folder.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
before=$(cd "${1:?carpeta de compilación de antes}" && pwd)
after=$(cd "${2:-$root/build}" && pwd)
runs=${3:-15}
cards=${4:-1000}
for b in "$before" "$after"; do
  for program in src/zavazo src/zavazo-batch bench/live_bench; do
    [[ -x $b/$program ]] || { echo "falta $b/$program" >&2; exit 1; }
  done
done
make_inputs
/usr/bin/python3 "$shared/bench/gen_records.py" 1 >"$work/one.tsv"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
request='DEZEV$de=N0CALL$para=EA1XYZ/P$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59$sat=AO-91$nota=Gracias por el QSO'
# A cache folder that cannot be made: the request draws the whole design, as before the cache.
touch "$work/no-cache"

# run_case BUILD SIZE CASE → one run's wall time in µs. CASE: warm (the same contact every
# time: its card replaces the one before), new (warm, a contact not asked for before, as a
# logging program asks after each contact), cold, rejected, peer.
run_case() {
  local build=$1 size=$2 case=$3 t0 t1
  local home="$work/home_$size" cache="$work/cache_${build//\//_}_$size"
  local argument=$request
  [[ $case == rejected ]] && argument=sin-header
  # Round r's new contact (each round asks for one per background).
  [[ $case == new ]] && argument=${request/EA1XYZ\/P/EA9N${r}/P}
  [[ $case == cold ]] && rm -rf "$cache"
  stamp t0
  if [[ $case == peer ]]; then
    /usr/bin/python3 "$shared/bench/peer_pil.py" "$work/inputs/bg_$size.jpg" \
      "$work/inputs/badge.png" "$work/one.tsv" "$work/peer" >/dev/null
  else
    ZAVAZO_HOME=$home XDG_CACHE_HOME=$cache "$build/src/zavazo" "$argument" >/dev/null 2>&1 || true
  fi
  stamp t1
  echo $(( t1 - t0 ))
}

# peak_kb BUILD SIZE CACHE(warm|none) → peak resident size of one request (KB)
peak_kb() {
  local cache="$work/cache_${1//\//_}_$2"
  [[ $3 == none ]] && cache="$work/no-cache"
  ZAVAZO_HOME="$work/home_$2" XDG_CACHE_HOME=$cache /usr/bin/time -f %M \
    "$1/src/zavazo" "$request" 2>&1 >/dev/null | tail -n 1
}

ms() { median | awk '{printf "%.1f", $1 / 1000}'; }

printf 'load average at the start: %s\n\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '| background | before, warm | after, warm | after, warm, new contact | after, cold | before, rejected | after, rejected | Pillow, one card | after warm / after rejected | the same, new contact | peak KB: before without cache, before warm, after warm |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n'
for size in 1600x1000 2000x1300; do
  make_home "$work/home_$size" "$work/inputs/bg_$size.jpg"
  for build in "$before" "$after"; do   # warm-ups: the caches filled, the files in memory
    for i in 1 2 3; do run_case "$build" "$size" warm >/dev/null; run_case "$build" "$size" rejected >/dev/null; done
  done
  run_case "$after" "$size" peer >/dev/null
  : >"$work/times"
  for ((r = 0; r < runs; r++)); do
    # The round before ended with two cold requests, each writing a kept drawing of a few
    # MB: its way to the disk must not fall on this round's figures.
    sync
    echo "bw $(run_case "$before" "$size" warm)" >>"$work/times"
    echo "aw $(run_case "$after" "$size" warm)" >>"$work/times"
    echo "an $(run_case "$after" "$size" new)" >>"$work/times"
    echo "br $(run_case "$before" "$size" rejected)" >>"$work/times"
    echo "ar $(run_case "$after" "$size" rejected)" >>"$work/times"
    echo "pe $(run_case "$after" "$size" peer)" >>"$work/times"
    echo "ac $(run_case "$after" "$size" cold)" >>"$work/times"
    run_case "$before" "$size" cold >/dev/null   # both caches stay as warm as each other
    run_case "$before" "$size" warm >/dev/null
  done
  col() { awk -v k="$1" '$1 == k {print $2}' "$work/times" | ms; }
  bw=$(col bw) aw=$(col aw) an=$(col an) ac=$(col ac) br=$(col br) ar=$(col ar) pe=$(col pe)
  kb() { for i in 1 2 3 4 5; do peak_kb "$@"; done | median; }
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %.2f | %.2f | %s, %s, %s |\n' "$size" "$bw" "$aw" \
    "$an" "$ac" "$br" "$ar" "$pe" "$(awk -v a="$aw" -v b="$ar" 'BEGIN {print a / b}')" \
    "$(awk -v a="$an" -v b="$ar" 'BEGIN {print a / b}')" \
    "$(kb "$before" "$size" none)" "$(kb "$before" "$size" warm)" "$(kb "$after" "$size" warm)"
done

# The batch: CARDS contacts, two jobs, the 1600 x 1000 background, alternating.
make_adif "$cards" "$work/log.adi"
batch_ms() { # batch_ms BUILD → wall ms of the whole run
  local t0 t1
  rm -rf "$work/out"
  stamp t0
  ZAVAZO_HOME="$work/home_1600x1000" "$1/src/zavazo-batch" --project BENCH.QSL \
    --adif "$work/log.adi" --jobs 2 --out "$work/out" >/dev/null 2>&1
  stamp t1
  echo $(( t1 - t0 ))
}
batch_ms "$after" >/dev/null
: >"$work/batch"
for ((r = 0; r < 5; r++)); do
  echo "b $(batch_ms "$before")" >>"$work/batch"
  echo "a $(batch_ms "$after")" >>"$work/batch"
done
per_card() { awk -v k="$1" '$1 == k {print $2}' "$work/batch" | median | awk -v n="$cards" '{printf "%.2f", $1 / 1000 / n}'; }
printf '\n| zavazo-batch, %s cards, 2 jobs, 1600 x 1000 | before | after |\n|---|---:|---:|\n' "$cards"
printf '| ms per card | %s | %s |\n' "$(per_card b)" "$(per_card a)"

# zavazo-live: one card (wall ms) and a burst of 1000 on two threads (s), alternating.
live() { # live BUILD → "card_ms card_cpu_ms burst_s" (one run each: the CSV takes one set of counters)
  local card burst
  card=$("$1/bench/live_bench" --benchmark_filter='BM_DatagramToCard' --benchmark_format=csv \
    2>/dev/null | awk -F, '/BM_DatagramToCard/ {print $3, $4}')
  burst=$("$1/bench/live_bench" --benchmark_filter='BM_BurstOf1000/2' --benchmark_format=csv \
    2>/dev/null | awk -F, '/BM_BurstOf1000/ {print $3}')
  echo "$card $burst"
}
: >"$work/live"
for ((r = 0; r < 5; r++)); do
  echo "b $(live "$before")" >>"$work/live"
  echo "a $(live "$after")" >>"$work/live"
done
lcol() { awk -v k="$1" -v c="$2" '$1 == k {print $c}' "$work/live" | median; }
printf '\n| zavazo-live (live_bench) | before | after |\n|---|---:|---:|\n'
printf '| one card, datagram to card in place (ms, wall) | %.2f | %.2f |\n' "$(lcol b 2)" "$(lcol a 2)"
printf '| the same, CPU (ms) | %.2f | %.2f |\n' "$(lcol b 3)" "$(lcol a 3)"
printf '| burst of 1000, two threads (s) | %.2f | %.2f |\n' "$(lcol b 4)" "$(lcol a 4)"
printf '\nload average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
