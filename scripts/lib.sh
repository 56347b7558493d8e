# shellcheck shell=bash
# Shared by scripts/test, scripts/run and scripts/bench: installs what the
# build needs, builds, and runs a throwaway PostgreSQL server.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libgl-dev
  qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  unixodbc-dev odbcinst tdsodbc odbc-postgresql sqlite3 libsqlite3-dev
  postgresql postgresql-client
  poppler-utils fonts-arphic-uming fonts-arphic-ukai fontconfig
  xvfb xauth libxcb1-dev
  clang-format clang-tidy shellcheck
  libxlsxwriter-dev zlib1g-dev unzip
  python3
  libcurl4-openssl-dev openssl python3-aiosmtpd
  clang libclang-rt-dev
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# True when sudo is there and lets this user in (asking for the password once).
can_sudo() {
  command -v sudo >/dev/null 2>&1 || return 1
  sudo -v
}

# Tools only scripts/fresh-check needs: not installed by every test run.
# shellcheck disable=SC2034 # used by scripts/fresh-check
FRESH_CHECK_PACKAGES=(mmdebstrap git)
# Tools only scripts/package needs: dpkg-shlibdeps, lintian, systemd-analyze.
# shellcheck disable=SC2034 # used by scripts/package
PACKAGE_PACKAGES=(dpkg-dev lintian systemd)

ensure_deps() {
  ensure_packages "${PACKAGES[@]}"
}

# ensure_packages PACKAGE...: installs those of them that are missing.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ] && ! can_sudo; then
      echo "These Debian packages are missing and installing them needs root:" >&2
      echo "  ${missing[*]}" >&2
      echo "Ask an administrator to run (or run as root):" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# build_preset [--in DIR] NAME [TARGET...]: configures and builds with the
# preset NAME of DIR's CMakePresets.json (the project's own by default), all
# of it or only the targets named. Every build of the scripts goes through a
# preset, so a developer's `cmake --preset` gives the same build.
build_preset() {
  local src="$ROOT"
  if [ "${1:-}" = "--in" ]; then
    src="$2"
    shift 2
  fi
  local name="$1"; shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  # paths relative to the checkout, so another clone of the project reuses the cache
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=true
  (cd "$src" && cmake --preset "$name" >/dev/null && cmake --build --preset "$name" -j "$(nproc)" "${targets[@]}")
}

PG_DIR=""
PG_USER=""
PG_KEPT=0
# The newest installed PostgreSQL's programs.
pg_bindir() {
  printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1
}
# Runs a PostgreSQL tool as the server's user, from a folder that user can
# enter (root's home folder would make the tools complain on every call).
pg_run() {
  if [ "$(id -u)" -eq 0 ]; then (cd "${PG_DIR:-/}" && runuser -u "$PG_USER" -- "$@"); else "$@"; fi
}

# Starts a PostgreSQL cluster in a temporary folder, on loopback only, and
# exports MTL_PG_CONNECT for the tests. With a folder given, the cluster lives
# there instead and outlasts the run: made on first use, started again after
# (a cache of large data that takes long to load).
# shellcheck disable=SC2120 # the folder is optional
pg_start() {
  local bindir kept="${1:-}"
  bindir="$(pg_bindir)"
  PG_KEPT=0
  if [ -n "$kept" ]; then
    PG_DIR="$kept"
    PG_KEPT=1
    mkdir -p "$PG_DIR"
  else
    PG_DIR="$(mktemp -d /tmp/mtl-pg.XXXXXX)"
  fi
  if [ "$(id -u)" -eq 0 ]; then
    PG_USER=postgres
    id -u postgres >/dev/null 2>&1 || PG_USER=nobody
    chown "$PG_USER" "$PG_DIR"
  else
    PG_USER="$(id -un)"
  fi
  local port
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 55432)"
  local fresh=0
  if [ ! -f "$PG_DIR/data/PG_VERSION" ]; then
    fresh=1
    rm -rf "$PG_DIR/data"
    printf '%s\n' "mtl-$RANDOM$RANDOM" > "$PG_DIR/pw"
    chmod 644 "$PG_DIR/pw"
    pg_run "$bindir/initdb" -D "$PG_DIR/data" -U mtl --pwfile="$PG_DIR/pw" -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 >"$PG_DIR/initdb.log" 2>&1 \
      || { cat "$PG_DIR/initdb.log"; return 1; }
  fi
  local pw
  pw="$(cat "$PG_DIR/pw")"
  pg_run "$bindir/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_DIR -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
    start >/dev/null || { cat "$PG_DIR/server.log"; return 1; }
  [ "$fresh" -eq 0 ] || pg_run "$bindir/createdb" -h "$PG_DIR" -p "$port" -U mtl mtltest
  export MTL_PG_CONNECT="Provider=PostgreSQL;Data Source=127.0.0.1;Port=$port;Initial Catalog=mtltest;User ID=mtl;Password=$pw"
  export MTL_PG_BINDIR="$bindir" MTL_PG_SOCKET="$PG_DIR" MTL_PG_PORT="$port" MTL_REQUIRE_PG=1
  odbc_quiet
  trap pg_stop EXIT
}

# Debian's odbcinst.ini turns the PostgreSQL ODBC driver's communication log
# on, which leaves a psqlodbc_*.log in /tmp for every connection. The run's
# programs read a copy of the driver list with the logs off, in a folder that
# every user of the run can read.
ODBC_DIR=""
odbc_quiet() {
  local dir f
  dir="$(mktemp -d /tmp/mtl-odbc.XXXXXX)"
  chmod 755 "$dir"
  ODBC_DIR="$dir"
  for f in odbcinst.ini odbc.ini; do
    if [ -f "/etc/$f" ]; then
      sed -E 's/^[[:space:]]*(CommLog|Debug)[[:space:]]*=.*/\1=0/' "/etc/$f" >"$dir/$f"
    else
      : >"$dir/$f"
    fi
    chmod 644 "$dir/$f"
  done
  export ODBCSYSINI="$dir"
}

pg_stop() {
  [ -n "$PG_DIR" ] || return 0
  local bindir
  bindir="$(pg_bindir)"
  if [ "$PG_KEPT" -eq 1 ]; then
    # without fsync only a clean stop leaves the kept data whole
    pg_run "$bindir/pg_ctl" -D "$PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  else
    pg_run "$bindir/pg_ctl" -D "$PG_DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR"
  fi
  PG_DIR=""
  [ -z "$ODBC_DIR" ] || rm -rf "$ODBC_DIR"
  ODBC_DIR=""
}
