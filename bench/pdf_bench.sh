#!/usr/bin/env bash
# The print-ready PDF: CARDS existing cards laid out in a PDF, against reading the same
# files (cat to /dev/null) in the same run; and zavazo-batch --pdf --pdf-only against the
# batch alone. Nothing is decoded on the way into the PDF, so the first ratio should stay
# near the cost of reading and writing the bytes.
# usage: [ROUNDS=5] bench/pdf_bench.sh [CARDS=1000]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cards=${1:-1000}
build_release
cmake --build "$build" --parallel "$(nproc)" --target pdf_cards >/dev/null
# A photo-like background from a fixed seed (ImageMagick, installed by scripts/deps.sh).
mkdir -p "$work/inputs"
convert -seed 73 -size 1600x1000 plasma:fractal -quality 92 "$work/inputs/bg_1600x1000.jpg"

ms_since() { echo $(( ($(now_ns) - $1) / 1000000 )); }

make_adif "$cards" "$work/log.adi"
make_home "$work/home" "$work/inputs/bg_1600x1000.jpg"
batch=("$build/src/zavazo-batch" --project BENCH.QSL --adif "$work/log.adi" --jobs 2)
ZAVAZO_HOME="$work/home" "${batch[@]}" --out "$work/cards" >/dev/null
cards_made=("$work/cards"/*.jpg)
printf 'load average at the start: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%d cards of 1600 x 1000, %s in all\n' "${#cards_made[@]}" "$(du -sh "$work/cards" | cut -f1)"
cat "${cards_made[@]}" >/dev/null   # warm the page cache

# Where the page cache can be dropped (root), the read and the PDF are also timed from the
# disk: cards made on an earlier day are no longer in memory.
cold=0
[[ -w /proc/sys/vm/drop_caches ]] && cold=1
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

rounds=${ROUNDS:-5}
# Each step starts with the disk idle (sync, not timed): otherwise a step pays for the
# write-back of the step before it, and the order of the steps decides the figures.
for ((r = 0; r < rounds; r++)); do
  sync; t=$(now_ns); cat "${cards_made[@]}" >/dev/null; echo "cat $(ms_since "$t")" >>"$work/rounds"
  # The same bytes into one file, waited for on the disk as the PDF is.
  rm -f "$work/copy"; sync
  t=$(now_ns); cat "${cards_made[@]}" >"$work/copy"; sync "$work/copy"
  echo "copy $(ms_since "$t")" >>"$work/rounds"
  # Each PDF is a new file, as the copy is: replacing one of 230 MB adds the system's freeing
  # of the old one (about 100 ms here), which is not the writer's.
  for sheet in card a4; do
    rm -f "$work/$sheet.pdf"; sync; t=$(now_ns); "$build/bench/pdf_cards" "$work/$sheet.pdf" "$sheet" "${cards_made[@]}" >/dev/null
    echo "pdf_$sheet $(ms_since "$t")" >>"$work/rounds"
  done
  if ((cold)); then
    drop_caches; t=$(now_ns); cat "${cards_made[@]}" >/dev/null; echo "cold_cat $(ms_since "$t")" >>"$work/rounds"
    rm -f "$work/card.pdf"; drop_caches; t=$(now_ns); "$build/bench/pdf_cards" "$work/card.pdf" card "${cards_made[@]}" >/dev/null
    echo "cold_pdf_card $(ms_since "$t")" >>"$work/rounds"
    cat "${cards_made[@]}" >/dev/null
  fi
  rm -rf "$work/out"; sync
  t=$(now_ns); ZAVAZO_HOME="$work/home" "${batch[@]}" --out "$work/out" >/dev/null
  echo "batch $(ms_since "$t")" >>"$work/rounds"
  rm -f "$work/log.pdf"; sync; t=$(now_ns); ZAVAZO_HOME="$work/home" "${batch[@]}" --pdf "$work/log.pdf" --pdf-only >/dev/null
  echo "batch_pdf $(ms_since "$t")" >>"$work/rounds"
done
printf 'PDF sizes: card %s, a4 %s (cards %s)\n' "$(du -h "$work/card.pdf" | cut -f1)" \
  "$(du -h "$work/a4.pdf" | cut -f1)" "$(du -sh "$work/cards" | cut -f1)"
m() { grep "^$1 " "$work/rounds" | cut -d' ' -f2 | median; }
cat_ms=$(m cat); copy_ms=$(m copy); card_ms=$(m pdf_card); a4_ms=$(m pdf_a4); batch_ms=$(m batch); both_ms=$(m batch_pdf)
printf '| what | median ms (%d rounds) | against |\n|---|---|---|\n' "$rounds"
printf '| cat of the %d cards | %s | |\n' "$cards" "$cat_ms"
printf '| the cards copied into one file, fsync | %s | %.2f x the cat |\n' "$copy_ms" "$(echo "$copy_ms / $cat_ms" | bc -l)"
printf '| PDF, one card per page | %s | %.2f x the cat, %.2f x the copy |\n' "$card_ms" "$(echo "$card_ms / $cat_ms" | bc -l)" "$(echo "$card_ms / $copy_ms" | bc -l)"
printf '| PDF, A4 sheets | %s | %.2f x the cat, %.2f x the copy |\n' "$a4_ms" "$(echo "$a4_ms / $cat_ms" | bc -l)" "$(echo "$a4_ms / $copy_ms" | bc -l)"
if ((cold)); then
  cold_cat_ms=$(m cold_cat); cold_card_ms=$(m cold_pdf_card)
  printf '| cat of the cards, from the disk | %s | |\n' "$cold_cat_ms"
  printf '| PDF, one card per page, from the disk | %s | %.2f x the cat from the disk |\n' "$cold_card_ms" "$(echo "$cold_card_ms / $cold_cat_ms" | bc -l)"
fi
printf '| zavazo-batch, the cards | %s | |\n' "$batch_ms"
printf '| zavazo-batch --pdf --pdf-only | %s | %.2f x the batch |\n' "$both_ms" "$(echo "$both_ms / $batch_ms" | bc -l)"
