#!/usr/bin/env bash
# Cards per second of zavazo-batch on the peers' backgrounds, with one job and with two,
# against the libjpeg-turbo floor for the same card (TurboJPEG compressing its pixels at
# quality 80, 4:2:0), and the peak memory of a short and a long batch.
# usage: [ROUNDS=5] bench/batch_bench.sh [CARDS=1000] [LONG=10000]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cards=${1:-1000}
long=${2:-10000}
build_release
make_inputs
build_floor

run_batch() { # run_batch HOME ADIF JOBS OUT → wall ms
  local t0 t1
  t0=$(now_ns)
  ZAVAZO_HOME=$1 "$build/src/zavazo-batch" --project BENCH.QSL --adif "$2" --jobs "$3" --out "$4" >/dev/null
  t1=$(now_ns)
  echo $(( (t1 - t0) / 1000000 ))
}

make_adif "$cards" "$work/log.adi"
# Two jobs only scale on two idle cores: the load goes beside the figures.
printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
# Rounds alternate the cases, so that the machine's slow and fast phases fall on all of
# them; the table gives the median of each figure and of each same-round ratio.
rounds=${ROUNDS:-5}
printf '| background | 1 job ms/card | 2 jobs ms/card | 2 jobs / 1 job speed-up | tj encode of the card (ms) | 1 job / tj encode |\n'
printf '|---|---|---|---|---|---|\n'
for size in 1600x1000 2000x1300; do
  make_home "$work/home_$size" "$work/inputs/bg_$size.jpg"
  run_batch "$work/home_$size" "$work/log.adi" 1 "$work/warm" >/dev/null   # warm the page cache
  rm -rf "$work/warm"
done
for ((r = 0; r < rounds; r++)); do
  for size in 1600x1000 2000x1300; do
    home="$work/home_$size"
    one=$(run_batch "$home" "$work/log.adi" 1 "$work/out1_$size")
    two=$(run_batch "$home" "$work/log.adi" 2 "$work/out2_$size")
    cards_made=("$work/out1_$size"/*.jpg)
    sample=${cards_made[0]##*/}
    cmp -s "$work/out1_$size/$sample" "$work/out2_$size/$sample" || { echo "cards differ with 2 jobs" >&2; exit 1; }
    enc=$("$work/tjfloor" "$work/out1_$size/$sample" 50 /dev/null bgrx | grep -oE 'encode_ms=[0-9.]+' | cut -d= -f2)
    echo "$size $one $two $enc" >>"$work/rounds"
    [[ $size == 1600x1000 ]] && cp "$work/out1_$size/$sample" "$work/card.jpg"
    rm -rf "$work/out1_$size" "$work/out2_$size"
  done
  # The machine's own two-core speed-up in the same round: TurboJPEG decoding and encoding
  # the card in one process, then in two at once. It is not always 2 on a VM.
  t0=$(now_ns)
  "$work/tjfloor" "$work/card.jpg" 100 /dev/null bgrx >/dev/null
  t1=$(now_ns)
  "$work/tjfloor" "$work/card.jpg" 100 /dev/null bgrx >/dev/null &
  "$work/tjfloor" "$work/card.jpg" 100 /dev/null bgrx >/dev/null
  wait
  t2=$(now_ns)
  echo "tj $(( (t1 - t0) / 1000 )) $(( (t2 - t1) / 1000 ))" >>"$work/rounds"
done
for size in 1600x1000 2000x1300; do
  grep "^$size " "$work/rounds" | awk -v n="$cards" '
    function median(v, k,   i, j, t) { for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
                                      return (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2 }
    { k++; a[k] = $2 / n; b[k] = $3 / n; s[k] = $2 / $3; e[k] = $4; q[k] = ($2 / n) / $4; lo = (k == 1 || s[k] < lo) ? s[k] : lo; hi = (s[k] > hi) ? s[k] : hi }
    END { printf "| %s | %.2f | %.2f | %.2fx (%.2f..%.2f) | %.2f | %.2fx |\n", $1, median(a, k), median(b, k), median(s, k), lo, hi, median(e, k), median(q, k) }'
done

grep '^tj ' "$work/rounds" | awk '{ s[++k] = 2 * $2 / $3; lo = (k == 1 || s[k] < lo) ? s[k] : lo; hi = (s[k] > hi) ? s[k] : hi }
  END { for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
        printf "TurboJPEG, two processes at once / one, same rounds: %.2fx (%.2f..%.2f)\n", (k % 2) ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2, lo, hi }'
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

# Memory: the peak resident size must not grow with the number of cards.
home="$work/home_1600x1000"
make_adif "$long" "$work/long.adi"
for n in "$cards" "$long"; do
  file="$work/log.adi"; [[ $n == "$long" ]] && file="$work/long.adi"
  rss=$( { /usr/bin/time -f '%M' env ZAVAZO_HOME="$home" "$build/src/zavazo-batch" --project BENCH.QSL \
      --adif "$file" --jobs 2 --out "$work/mem" >/dev/null; } 2>&1 | tail -n 1)
  printf 'peak RSS, %d cards, 2 jobs: %d MB\n' "$n" $(( rss / 1024 ))
  rm -rf "$work/mem"
done
