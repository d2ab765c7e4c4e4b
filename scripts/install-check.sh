#!/usr/bin/env bash
# Installs a build as a user would and runs the main job from the installed files only:
#   1. `cmake --install` into a fresh prefix under DESTDIR, the tree then moved elsewhere, and
#      the Debian packages made by cpack from the build into this check's own folder (the
#      build's own packages stay as they are), both under umask 000: no folder or file of
#      either may be writable by others;
#   2. the build folder moved away for the rest of the run (and put back at the end);
#   3. from the moved tree: `gmhost register` without a path, `servers`, `info` and `read` of
#      the demo's GeoPackage; the outside client (samples/client-edit) built as its own CMake
#      project against the installed files (find_package(QZ)) and once more with pkg-config,
#      its edit run and read back with gmhost, and run with its output on a full disk, which it
#      must report;
#   4. every installed ELF object's run path relative ($ORIGIN), no installed file naming the
#      build folder;
#   5. the packages: lintian reports no error or warning but those scripts/lintian-allowed.txt
#      names, their contents (the multiarch library folder, the compressed manual page, the
#      copyright file and Debian changelog), their versioned Depends, the runtime package
#      extracted and the main job run from it; where this user may (root, or sudo without a
#      password) and no qz package is installed yet, installed with dpkg, run from PATH in
#      another folder, purged, and nothing left.
#   scripts/install-check.sh <build folder>
# QZ_INSTALL_CHECK_DPKG=0 leaves out the dpkg installation.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 <build folder>" >&2
  exit 2
fi
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
away="$build.away"
started=$SECONDS
fail() {
  echo "install-check: $*" >&2
  exit 1
}
step() { printf '\n== [%3d s] %s\n' "$((SECONDS - started))" "$*"; }
[ -x "$build/tools/gmhost/gmhost" ] || fail "$build holds no built gmhost"
[ ! -e "$away" ] || fail "$away is in the way: the build folder is moved there during the check"

work=$(mktemp -d "${TMPDIR:-/tmp}/qz-install-check.XXXXXX")
lintian_pid=""
restore() {
  # A lintian still running when the check fails is ended with its children.
  [ -z "$lintian_pid" ] || kill -- "-$lintian_pid" 2>/dev/null || true
  if [ -d "$away" ] && [ ! -e "$build" ]; then mv "$away" "$build"; fi
  rm -rf "$work"
}
trap restore EXIT

# What the build was configured with; read before the build folder is moved away.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
client_cxx=$(cached CMAKE_CXX_COMPILER)
sanitize=$(cached QZ_SANITIZE)

# Folders or files that others may write to, under a folder.
world_writable() { find "$1" -perm -o+w ! -type l; }

step "cmake --install $build under umask 000 (DESTDIR, prefix /opt/qz), moved to $work/moved/qz"
(umask 000 && DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/qz >"$work/install.log")
mkdir -p "$work/moved"
mv "$work/stage/opt/qz" "$work/moved/qz"
tree="$work/moved/qz"
(cd "$tree" && find . -type f -o -type l | sort | sed 's|^\./|  |')
if world_writable "$tree" | grep .; then fail "cmake --install under umask 000 left the above writable by others"; fi
# What the libraries read at run time lies beside them.
moduledir=$(dirname "$(find "$tree" -name QZGDO.so)")
for f in QZGDO_DummyCS.mdb EPSG/EPSG31256.CSF; do
  [ -s "$moduledir/$f" ] || fail "$f is not installed beside the libraries"
done

# cpack as the build's `package` target runs it, its packages and staging folders in this
# check's folder.
step "cpack of $build under umask 000, into $work/debs"
(cd "$build" && umask 000 && cpack --config CPackConfig.cmake -B "$work/debs") >"$work/package.log" || {
  cat "$work/package.log" >&2
  fail "cpack failed"
}
runtime_deb=$(echo "$work"/debs/qz_*.deb)
dev_deb=$(echo "$work"/debs/qz-dev_*.deb)
if [ ! -f "$runtime_deb" ] || [ ! -f "$dev_deb" ]; then fail "cpack made no qz and qz-dev packages"; fi
# lintian reads the packages for a minute or more: it runs while the main job does, and its
# report is read further down.
lintian_flags=()
[ "$sanitize" = ON ] && lintian_flags=(--sanitize)
setsid bash "$src/scripts/lintian-check.sh" "${lintian_flags[@]}" "$runtime_deb" "$dev_deb" >"$work/lintian.txt" 2>&1 &
lintian_pid=$!

step "the build folder moved away to $away"
mv "$build" "$away"

# `gmhost register` without a path, from a folder outside the tree: the seven libraries of the
# tree `root`, into the registry folder `registry`.
register_installed() {
  local root=$1 gmhost=$2 registry=$3 out
  mkdir -p "$registry"
  out=$(cd "$work" && QZ_REGISTRY_DIR=$registry "$gmhost" register)
  echo "$out"
  [ "$(grep -c '^registered ' <<<"$out")" -eq 7 ] || fail "gmhost register did not register seven libraries"
  if grep '^registered ' <<<"$out" | grep -v "^registered $root/"; then
    fail "gmhost register registered a library from outside $root"
  fi
  if grep -rF -e "$build" -e "$away" "$registry"; then fail "the registry names the build folder"; fi
}

# The main job over the demo's GeoPackage with a registry that holds the data server.
main_job() {
  local gmhost=$1 registry=$2
  (
    cd "$work"
    export QZ_REGISTRY_DIR=$registry
    "$gmhost" servers >"$work/servers.txt"
    grep -q "QZ GeoPackage" "$work/servers.txt" || fail "gmhost servers lists no GeoPackage data server"
    "$gmhost" info "$work/demo.gpkg"
    "$gmhost" read "$work/demo.gpkg" parcels --format csv
    "$gmhost" read "$work/demo.gpkg" survey_points >/dev/null
  )
}

step "the demo's GeoPackage, written by ogr2ogr"
bash "$src/scripts/make-demo-gpkg.sh" "$work/demo.gpkg"

step "main job from the moved tree"
register_installed "$tree" "$tree/bin/gmhost" "$work/registry"
main_job "$tree/bin/gmhost" "$work/registry"

step "PATH: gmhost by name"
(cd "$work" && PATH="$tree/bin:$PATH" gmhost --version)

# The client is compiled as the build's own programs were: a library built with the sanitizers
# of clang needs their run time in the program that loads it.
client_flags=()
[ "$sanitize" = ON ] && client_flags=(-fsanitize=address,undefined)

step "the outside client built against the moved tree only (find_package(QZ))"
export QZ_REGISTRY_DIR="$work/registry"
cp -r "$src/samples/client-edit" "$work/client-src"
cmake -S "$work/client-src" -B "$work/client-build" -G Ninja -DCMAKE_PREFIX_PATH="$tree" \
  -DCMAKE_CXX_COMPILER="${client_cxx:-c++}" -DCMAKE_CXX_FLAGS="${client_flags[*]}" \
  -DCMAKE_EXE_LINKER_FLAGS="${client_flags[*]}" >/dev/null
cmake --build "$work/client-build" >/dev/null
cp "$work/demo.gpkg" "$work/edit.gpkg"
"$work/client-build/client-edit" "$work/edit.gpkg" parcels parcel_no 101/2 land_use Wohngebiet
"$tree/bin/gmhost" read "$work/edit.gpkg" parcels --where "parcel_no = '101/2'" --format csv | tee "$work/edit.csv"
grep -q ",Wohngebiet$" "$work/edit.csv" || fail "gmhost does not read what the client wrote"

step "client-edit > /dev/full"
cp "$work/demo.gpkg" "$work/full.gpkg"
if "$work/client-build/client-edit" "$work/full.gpkg" parcels parcel_no 101/2 land_use Wohngebiet \
  >/dev/full 2>"$work/full.err"; then
  fail "client-edit exited 0 with its output on a full disk"
fi
cat "$work/full.err"
grep -q "could not be written" "$work/full.err" || fail "client-edit did not say its output was lost"

step "the outside client built with pkg-config"
pc=$(find "$tree" -name qz.pc)
[ -n "$pc" ] || fail "no qz.pc installed"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
pkg-config --cflags --libs qz
for flag in $(pkg-config --cflags --libs-only-L qz); do
  case $flag in -I"$tree"/* | -L"$tree"/*) ;; *) fail "pkg-config points outside the tree: $flag" ;; esac
done
# shellcheck disable=SC2046
"${client_cxx:-c++}" "${client_flags[@]}" -std=c++20 -o "$work/client-edit-pc" "$work/client-src/ClientEdit.cpp" \
  $(pkg-config --cflags --libs qz) \
  -Wl,-rpath,"$(pkg-config --variable=libdir qz)"
cp "$work/demo.gpkg" "$work/pkgconfig.gpkg"
"$work/client-edit-pc" "$work/pkgconfig.gpkg" parcels parcel_no 101/2 land_use Acker

step "the installed examples built and run from the guide (scripts/sdk-check.sh)"
# The registry filled above serves the examples: no second registration.
CXX="${client_cxx:-c++}" CXXFLAGS="${client_flags[*]}" bash "$src/scripts/sdk-check.sh" "$tree"

# Every ELF object under a tree: each member of its run path relative to the object ($ORIGIN).
# An empty member (`a::b`, a `:` at the end) is one too: the loader reads it as the folder the
# program is started in.
check_runpaths() {
  local root=$1 bad=0 f paths line tag rest entry
  while IFS= read -r -d '' f; do
    readelf -h "$f" >/dev/null 2>&1 || continue
    paths=$(LC_ALL=C readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\1 \2/p')
    printf '  %-50s %s\n' "${f#"$root"/}" "${paths:-(no run path)}"
    while IFS= read -r line; do
      [ -n "$line" ] || continue
      tag=${line%% *}
      rest=${line#* }:
      while [ -n "$rest" ]; do
        entry=${rest%%:*}
        rest=${rest#*:}
        case $entry in
          '$ORIGIN' | '$ORIGIN/'*) ;;
          *)
            echo "  ${f#"$root"/}: $tag member '$entry' is not \$ORIGIN-relative" >&2
            bad=1
            ;;
        esac
      done
    done <<<"$paths"
  done < <(find "$root" -type f -print0 | sort -z)
  [ $bad -eq 0 ] || fail "an object under $root has a run path that is not \$ORIGIN-relative"
}

step "readelf -d of every installed object"
check_runpaths "$tree"
soname=$(readelf -d "$(find "$tree" -name 'libqzplatform.so.*.*')" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
echo "  SONAME $soname"
[[ $soname == libqzplatform.so.[0-9]* ]] || fail "libqzplatform has no versioned SONAME"

step "no installed file names the build folder"
if grep -rlF "$build" "$tree"; then fail "installed files name the build folder $build"; fi
echo "  none names $build"

step "lintian (scripts/lintian-check.sh)"
lintian_status=0
wait "$lintian_pid" || lintian_status=$?
lintian_pid=""
cat "$work/lintian.txt"
[ "$lintian_status" -eq 0 ] || fail "lintian reports what scripts/lintian-allowed.txt does not allow"

step "dpkg -c: where the packages put their files"
{ dpkg -c "$runtime_deb" && dpkg -c "$dev_deb"; } >"$work/contents.txt"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for f in "usr/lib/$multiarch/libqzplatform.so.1" "usr/lib/$multiarch/qz/QZGDO.so" \
  "usr/lib/$multiarch/libqzplatform.so" "usr/lib/$multiarch/pkgconfig/qz.pc" \
  "usr/lib/$multiarch/libqzclient.so.1" "usr/lib/$multiarch/pkgconfig/qz-client.pc" \
  usr/share/man/man1/gmhost.1.gz usr/share/doc/qz/copyright usr/share/doc/qz/changelog.Debian.gz \
  usr/share/man/man3/qz-client.3.gz usr/share/doc/qz-dev/client-guide.md \
  usr/share/doc/qz-dev/copyright usr/share/doc/qz-dev/changelog.Debian.gz; do
  grep -E " \./$f( |$)" "$work/contents.txt" || fail "the packages hold no /$f"
done
if grep -E '^[^l].{7}w' "$work/contents.txt"; then fail "the packages hold the above writable by others"; fi

step "dpkg-deb -I (Depends)"
dpkg-deb -I "$runtime_deb"
depends=$(dpkg-deb -f "$runtime_deb" Depends)
# Each with the least version of it the objects need, as dpkg-shlibdeps computes it.
for p in 'libsqlite3-0' 'libgdal[0-9]+' 'libproj[0-9]+' 'libgeos-c[0-9a-z]+' 'libc6' 'libstdc\+\+6'; do
  grep -Eq "(^|, )$p \(>= [^)]+\)" <<<"$depends" || fail "the package does not depend on a version of $p: $depends"
done
dpkg-deb -f "$dev_deb" Package Depends
dpkg-deb -f "$dev_deb" Depends | grep -q "\bqz (= " || fail "qz-dev does not depend on its qz"

step "the packages extracted, the main job from there"
dpkg-deb -x "$runtime_deb" "$work/deb-root"
dpkg-deb -x "$dev_deb" "$work/deb-root"
check_runpaths "$work/deb-root"
if grep -rlF "$build" "$work/deb-root"; then fail "packaged files name the build folder $build"; fi
# The registration of all seven is shown above and with dpkg below: the data server is enough here.
mkdir -p "$work/deb-registry"
QZ_REGISTRY_DIR="$work/deb-registry" "$work/deb-root/usr/bin/gmhost" register "$(find "$work/deb-root" -name QZGDO.so)"
main_job "$work/deb-root/usr/bin/gmhost" "$work/deb-registry" >/dev/null

dpkg_allowed() {
  [ "${QZ_INSTALL_CHECK_DPKG:-1}" != 0 ] || return 1
  [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null || return 1
  ! dpkg-query -W -f='${Status}' qz 2>/dev/null | grep -q "install ok installed"
}
if dpkg_allowed; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
  step "dpkg -i, the main job with gmhost on PATH, dpkg --purge"
  $sudo dpkg -i "$runtime_deb" "$dev_deb" >/dev/null
  listed=$(dpkg -L qz qz-dev)
  mkdir -p "$work/elsewhere"
  (
    cd "$work/elsewhere"
    unset QZ_REGISTRY_DIR
    export XDG_CONFIG_HOME="$work/xdg"
    gmhost register
    gmhost info "$work/demo.gpkg" >/dev/null
    [ -s "$work/xdg/qz/registry/HKEY_LOCAL_MACHINE.reg" ]
  ) || {
    $sudo dpkg --purge qz-dev qz >/dev/null
    fail "the installed package did not run"
  }
  $sudo dpkg --purge qz-dev qz >/dev/null
  while IFS= read -r f; do
    [ -n "$f" ] && [ ! -d "$f" ] && [ -e "$f" ] && fail "$f is left after the purge"
  done <<<"$listed"
  # The packages' own folders go with them; shared ones (/usr/lib) stay.
  while IFS= read -r d; do
    [ ! -e "$d" ] || fail "$d is left after the purge"
  done < <(grep -E '/(qz|QZ)$' <<<"$listed")
  [ -d "$work/xdg/qz/registry" ] || fail "the user's registry went with the package"
  echo "  purged: no file of the packages left; the user's registry stays"
else
  step "dpkg -i left out (not root, no password-free sudo, QZ_INSTALL_CHECK_DPKG=0, or qz installed already)"
fi

step "install check passed in $((SECONDS - started)) s"
