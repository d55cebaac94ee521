#!/usr/bin/env bash
# Packs the build tree with CPack into a scratch folder and checks the Debian
# package as apt would see it: its control fields, its file list (paths,
# owners, modes), lintian's verdict and, unpacked into a scratch root, the
# metainfo, the icons and a stripped executable whose libraries all resolve.
# Usage: check_package.sh CPackConfig.cmake VERSION WORK_DIR SANITIZED(0|1)
set -euo pipefail
config="$1" version="$2" work="$3" sanitized="$4"

if [ "$sanitized" = 1 ]; then
  echo "skipped: this build is instrumented by the sanitizers, which no package ships"
  exit 77
fi

scratch="$(mktemp -d "$work/package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if ! cpack --config "$config" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  fail "cpack did not make the package"
fi
debs=("$scratch"/tolva_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one tolva_*.deb in $scratch"
deb="${debs[0]}"
echo "package: $(basename "$deb")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() { [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', expected '$2'"; }
expect_field Package tolva
expect_field Version "$version"
expect_field Architecture "$(dpkg --print-architecture)"
expect_field Section utils
expect_field Priority optional
expect_field Recommends qt6-wayland
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Homepage)" ] || fail "no Homepage"
[ "$(field Description | wc -l)" -gt 3 ] || fail "the Description has no long description"
depends="$(field Depends)"
echo "Depends: $depends"
# libqt6svg6 by hand, the rest computed from the executable by dpkg-shlibdeps.
for library in libqt6svg6 libqt6core6 libqt6gui6 libqt6widgets6 'libplist[-.0-9]*[0-9]' libxxhash0 libc6 libstdc\\+\\+6; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library"
done

# File list: every entry root-owned, read-only for others, the executable the
# one executable file, nothing outside the places the system looks in.
listing="$(dpkg-deb -c "$deb")"
awk '$2 != "root/root" { print "not root-owned: " $0; bad = 1 }
     substr($1, 1, 1) == "d" && $1 != "drwxr-xr-x" { print "directory mode: " $0; bad = 1 }
     substr($1, 1, 1) == "-" && $6 == "./usr/bin/tolva" && $1 != "-rwxr-xr-x" { print "executable mode: " $0; bad = 1 }
     substr($1, 1, 1) == "-" && $6 != "./usr/bin/tolva" && $1 != "-rw-r--r--" { print "file mode: " $0; bad = 1 }
     END { exit bad }' <<<"$listing" || fail "wrong owners or modes"
files="$(awk 'substr($1, 1, 1) != "d" { print $6 }' <<<"$listing" | sort)"
expected="./usr/bin/tolva
./usr/share/applications/org.tolva.Tolva.desktop
./usr/share/doc/tolva/changelog.gz
./usr/share/doc/tolva/copyright
./usr/share/man/man1/tolva.1.gz
./usr/share/metainfo/org.tolva.Tolva.metainfo.xml"
for size in 16x16 24x24 32x32 48x48 64x64 128x128 256x256 512x512; do
  expected+=$'\n'"./usr/share/icons/hicolor/$size/apps/org.tolva.Tolva.png"
done
expected+=$'\n'"./usr/share/icons/hicolor/scalable/apps/org.tolva.Tolva.svg"
if [ "$files" != "$(sort <<<"$expected")" ]; then
  diff <(sort <<<"$expected") <(echo "$files") || true
  fail "the package's files differ from the expected list (- expected, + packed)"
fi

# Debian's own checks of a package: no error and no warning.
lintian_report="$(lintian --fail-on error,warning "$deb" 2>&1)" || { echo "$lintian_report"; fail "lintian"; }

# Unpacked, as dpkg would put it in /.
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
# The metainfo with the desktop entry and icons it names, as software centres
# read them (the desktop entry is installed as desktop_entry_valid checks it).
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli validate-tree"
file -L "$root/usr/bin/tolva" | grep -q ', stripped' || fail "usr/bin/tolva is not stripped"
libraries="$(ldd "$root/usr/bin/tolva")" || fail "ldd cannot read usr/bin/tolva"
missing="$(grep 'not found' <<<"$libraries" || true)"
[ -z "$missing" ] || { echo "$missing"; fail "libraries not found"; }
# Installed, the program keeps its files in the user's data folder, and its
# commands run with no display.
home="$scratch/home"
mkdir -p "$home"
version_line="$(env -i HOME="$home" "$root/usr/bin/tolva" --version)"
[ "$version_line" = "tolva $version" ] || fail "tolva --version says '$version_line'"
env -i HOME="$home" XDG_DATA_HOME="$home/data" "$root/usr/bin/tolva" list >/dev/null || fail "tolva list"
[ -d "$home/data/Tolva" ] || fail "no data folder in XDG_DATA_HOME"
for compressed in usr/share/man/man1/tolva.1.gz usr/share/doc/tolva/changelog.gz; do
  gzip -t "$root/$compressed" || fail "$compressed is not gzip"
done
echo "package checked: $(wc -l <<<"$files") files"
