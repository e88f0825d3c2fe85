# Debian packages the build, the tests and the client need. Sourced by test.sh and run.sh.
TESMORA_PACKAGES=(
  cmake ninja-build ccache g++ clang pkg-config
  qt6-base-dev libqt6opengl6-dev
  zlib1g-dev libdeflate-dev libssl-dev libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libmsgpack-dev libzip-dev libpugixml-dev libqrencode-dev qt6-charts-dev
  tango-icon-theme
  python3-openpyxl zbar-tools
  xvfb xauth fonts-wqy-microhei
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

# The build precompiles the Qt headers; without these relaxations ccache refuses every
# compile that includes a precompiled header, and rebuilds start from nothing.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# Paths below the checkout are hashed relative to it, so a clone in another folder (as CI
# makes) finds what a build in this one left in the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
