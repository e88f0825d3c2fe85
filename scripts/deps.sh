# Debian packages the build, the tests and the client need. Sourced by test.sh and run.sh.
TESMORA_PACKAGES=(
  cmake ninja-build ccache g++ clang lld pkg-config
  qt6-base-dev libqt6opengl6-dev libxcb1-dev
  zlib1g-dev libdeflate-dev libisal-dev libssl-dev libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libmsgpack-dev libzip-dev libpugixml-dev libqrencode-dev qt6-charts-dev
  qt6-translations-l10n
  tango-icon-theme
  python3-openpyxl zbar-tools
  xvfb xauth fonts-wqy-microhei
  x11-apps x11-utils netpbm
  libtesseract-dev libleptonica-dev tesseract-ocr-chi-sim tesseract-ocr-eng
  qt6-webengine-dev lighttpd lighttpd-mod-openssl libnss3-tools
  python3-pyftpdlib
)

# What the tests alone need, installed by test.sh only, so that run.sh stays as light as it is:
# a headless LibreOffice Calc, which recalculates, converts and prints (to PDF) the workbooks
# the program writes, and Ghostscript, which turns such a PDF into pages zbarimg scans.
# Installed without what they merely recommend (LibreOffice's recommendations are some 50
# packages more: Perl modules, a terminal, AppArmor...).
TESMORA_TEST_PACKAGES=(
  libreoffice-calc-nogui
  ghostscript
)

tesmora_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

# tesmora_install_deps [test]: the packages above that are missing; with "test", the test
# packages too.
tesmora_install_deps() {
  local missing=() missingForTests=()
  mapfile -t missing < <(tesmora_missing_packages "${TESMORA_PACKAGES[@]}")
  if [ "${1:-}" = test ]; then
    mapfile -t missingForTests < <(tesmora_missing_packages "${TESMORA_TEST_PACKAGES[@]}")
  fi
  if ((${#missing[@]} + ${#missingForTests[@]})); then
    echo "Installing: ${missing[*]} ${missingForTests[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    if ((${#missing[@]})); then
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    if ((${#missingForTests[@]})); then
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missingForTests[@]}" >/dev/null
    fi
  fi
}
