#!/usr/bin/env bash
# Cards by e-mail: N cards (default 1000) sent by `zavazo-batch --email-only` to a local SMTP
# server, against the same server taking the very same messages from a plain client
# (Python's smtplib, one connection) in the same run. Prints messages per second of both.
# Usage: bench/mail_bench.sh BUILD_DIR [N]
set -euo pipefail
build=$(cd "${1:?carpeta de compilación}" && pwd)
count=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
server_script="$here/../tests/mail/smtp_server.py"
py=/usr/bin/python3
work=$(mktemp -d)
trap 'exec 3>&- 4>&- 2>/dev/null || true; rm -rf "$work"' EXIT
export ZAVAZO_HOME="$work/home" QT_QPA_PLATFORM=offscreen
"$build/src/zavazo-batch" --demo >/dev/null

"$py" - "$work/log.adi" "$count" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
def f(tag, value):
    return f"<{tag}:{len(value.encode())}>{value}"
with open(path, "w") as out:
    out.write("<EOH>\n")
    for i in range(n):
        call = f"EA{i % 10}X{i:05d}"
        out.write(f("STATION_CALLSIGN", "N0CALL") + f("CALL", call) + f("QSO_DATE", "20240102")
                  + f("TIME_ON", "1234") + f("BAND", "20M") + f("MODE", "SSB")
                  + f("EMAIL", f"{call.lower()}@example.org") + "<EOR>\n")
PY
"$build/src/zavazo-batch" --project EJEMPLO.QSL --adif "$work/log.adi" >/dev/null 2>&1


mkdir -p "$work/ours" "$work/plain"
exec 3> >("$py" "$server_script" "$work/ours" > "$work/ours.port")
while [ ! -s "$work/ours.port" ]; do sleep 0.1; done
port=$(awk '{print $2}' "$work/ours.port")
t0=$(date +%s.%N)
"$build/src/zavazo-batch" --email-only --adif "$work/log.adi" --smtp "127.0.0.1:$port" \
    --smtp-security none --smtp-from n0call@example.com >/dev/null 2>&1
t1=$(date +%s.%N)
sent=$(ls "$work/ours" | grep -c '\.eml$' || true)

exec 4> >("$py" "$server_script" "$work/plain" > "$work/plain.port")
while [ ! -s "$work/plain.port" ]; do sleep 0.1; done
plain_port=$(awk '{print $2}' "$work/plain.port")
plain_rate=$("$py" - "$work/ours" "$plain_port" <<'PY'
import os, smtplib, sys, time
folder, port = sys.argv[1], int(sys.argv[2])
names = sorted((n for n in os.listdir(folder) if n.endswith(".eml")), key=lambda n: int(n[:-4]))
messages = [(open(os.path.join(folder, n), "rb").read(),
             open(os.path.join(folder, n[:-4] + ".rcpt")).read()) for n in names]
start = time.perf_counter()
with smtplib.SMTP("127.0.0.1", port) as client:
    for data, rcpt in messages:
        client.sendmail("n0call@example.com", [rcpt], data)
print(f"{len(messages) / (time.perf_counter() - start):.1f}")
PY
)
ours_rate=$(echo "$sent $t0 $t1" | awk '{printf "%.1f", $1 / ($3 - $2)}')
echo "zavazo-batch --email-only: $sent mensajes, $ours_rate por segundo (incluye arranque, lectura del log y bandeja de salida)"
echo "cliente simple (smtplib, una conexión): $plain_rate por segundo"
