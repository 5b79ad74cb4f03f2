#!/usr/bin/env bash
# Installs the Debian 12 packages the program needs, only those that are missing.
# Shared by run.sh and test.sh; works without a terminal and without a display.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-translations-l10n qt6-svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libturbojpeg0-dev libjpeg62-turbo-dev
  # The print-ready PDFs: cairo puts each card's JPEG into the PDF without re-encoding it.
  libcairo2-dev
  # fontconfig's API: the headless programs start it themselves, a little faster than Qt does.
  libfontconfig-dev
  # The QR code of a card (libqrencode), and the decoder its test reads it back with.
  libqrencode-dev zbar-tools
  fonts-wine fonts-dejavu-core fonts-open-sans
  xvfb xauth xdotool imagemagick python3
  desktop-file-utils appstream shared-mime-info poppler-utils
  # What the checks call: man (the install test reads the manual page), clang-format
  # (test.sh's formatting check) and lintian (the package test).
  man-db clang-format lintian
  # xdg-open: how the program asks the desktop to open a card, a PDF or the output folder.
  xdg-utils
  # E-mail delivery: SMTP through libcurl, the password in the keyring, SQL for the outbox,
  # and a local SMTP server the tests start.
  libcurl4-openssl-dev qtkeychain-qt6-dev libqt6sql6-sqlite python3-aiosmtpd openssl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando: ${missing[*]}" >&2
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo -n); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq </dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
