# Debian packages the build, the tests and the client need. Sourced by test.sh and run.sh.
TESMORA_PACKAGES=(
  cmake ninja-build ccache g++ clang lld pkg-config
  qt6-base-dev libqt6opengl6-dev
  zlib1g-dev libdeflate-dev libssl-dev libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libmsgpack-dev libzip-dev libpugixml-dev libqrencode-dev qt6-charts-dev
  qt6-translations-l10n
  tango-icon-theme
  python3-openpyxl zbar-tools
  xvfb xauth fonts-wqy-microhei
  x11-apps netpbm
  libtesseract-dev libleptonica-dev tesseract-ocr-chi-sim tesseract-ocr-eng
  qt6-webengine-dev lighttpd lighttpd-mod-openssl libnss3-tools
  python3-pyftpdlib
)

tesmora_install_deps() {
  local missing=()
  for p in "${TESMORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}
