# Shared by the bench scripts: a Release build of the programs, the peers' inputs and the
# libjpeg-turbo floor. Sourced, not run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shared="${ZAVAZO_SHARED:-$root/../shared}"
build="${ZAVAZO_BENCH_BUILD:-$root/build-release}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

build_release() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZAVAZO_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target zavazo zavazo-batch >/dev/null
}

# The peers' backgrounds (same seed, same files), made into $work/inputs.
make_inputs() {
  if [[ ! -f "$shared/bench/make_inputs.py" ]]; then
    echo "no encuentro $shared/bench (ZAVAZO_SHARED)" >&2; exit 1
  fi
  /usr/bin/python3 "$shared/bench/make_inputs.py" "$work/inputs" >/dev/null
}

build_floor() {
  cc -O2 -o "$work/tjfloor" "$shared/bench/tjfloor.c" -lturbojpeg
}

# A program folder whose one project "BENCH.QSL" (call N0CALL, box Azul, four texts) uses
# the background given.
make_home() { # make_home DIR BACKGROUND
  local home=$1 bg=$2
  mkdir -p "$home/MisQSLs" "$home/Fondos" "$home/Salida"
  cp "$bg" "$home/Fondos/fondo.jpg"
  printf '%s\r\n' \
    "Imagen=$home/Fondos/fondo.jpg" "SuCall=N0CALL" "CallX=600" "CallY=-500" \
    "FuenteCall=Tahoma" "SizeCall=150" "ColorCall=255" "NegritaCall=1" "CursivaCall= 0" "" \
    "SuNombre=Operador de Ejemplo" "NombresX=7500" "NombresY=3300" "FuenteNombre=Tahoma" \
    "SizeNombre=50" "ColorNombre=14737632" "NegritaNombre=1" "CursivaNombre=0" "" \
    "SuDomi=Calle del Dipolo 73, Ciudad" "DomiX=7500" "DomiY=4500" "FuenteDomi=Tahoma" \
    "SizeDomi=30" "ColorDomi=14737632" "NegritaDomi=1" "CursivaDomi=1" "" \
    "SuOtro=Grid FF00aa" "OtroX=7500" "OtroY=5500" "FuenteOtro=Tahoma" "SizeOtro=30" \
    "ColorOtro=65280" "NegritaOtro=0" "CursivaOtro=0" "Caja=Azul" > "$home/MisQSLs/BENCH.QSL"
}

# An ADIF log of N contacts of N0CALL, every call different, from a fixed seed.
make_adif() { # make_adif N FILE: N contacts of N0CALL, every call different
  /usr/bin/python3 - "$1" >"$2" <<'PY'
import random, sys
n = int(sys.argv[1]); rng = random.Random(73)
modes = ["SSB", "CW", "FT8", "RTTY", "FM"]; bands = ["80M", "40M", "20M", "15M", "10M", "2M"]
print("Bench log <PROGRAMID:5>bench<EOH>")
for i in range(n):
    call = "%s%d%s" % (rng.choice(["EA", "K", "DL", "JA", "LU", "VK"]), rng.randint(0, 9),
                       "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(3)))
    call += "_%d" % i
    f = {"STATION_CALLSIGN": "N0CALL", "CALL": call, "QSO_DATE": "2024%02d%02d" % (rng.randint(1, 12), rng.randint(1, 28)),
         "TIME_ON": "%02d%02d" % (rng.randint(0, 23), rng.randint(0, 59)), "MODE": rng.choice(modes),
         "BAND": rng.choice(bands), "RST_SENT": rng.choice(["59", "599", "-10"]),
         "SAT_NAME": rng.choice(["", "", "AO-91", "SO-50"]), "COMMENT": "Tnx QSO %d 73" % i}
    print("".join("<%s:%d>%s" % (k, len(v), v) for k, v in f.items() if v) + "<EOR>")
PY
}

# The clock, read without starting a program: `date` in the measured span added 2-3 ms to
# every figure, and made a short run look shorter beside another. now_ns still runs in a
# subshell ($(...)); around a short program, take the time with stamp instead.
now_ns() { local t=$EPOCHREALTIME; echo "${t/./}000"; }
stamp() { local t=$EPOCHREALTIME; printf -v "$1" '%s' "${t/./}"; } # stamp VAR: µs into VAR

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
