#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Windows release from a 64-bit build and a 32-bit build's bin folder: a portable
# folder laid out as Qt's deployment tool lays it out (the program, Qt's DLLs and plugins,
# MinGW's runtime, SDL, the 32-bit library host and our 32-bit stand-in DLL where the makers'
# DLL goes, the sample games, README and LICENSE), the same as a zip, and a per-user installer
# made with NSIS. Every DLL a program or DLL of the release imports must be in the release or
# be one of Windows' own (those of the Wine prefix in WINEPREFIX, when one is given).
# Usage: tools/windows-release.sh BUILD_X86_64 WIN32_BIN OUT   (prints the release's files)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build=$(cd "$1" && pwd)
win32=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
deps=$(cached GLOWTILE_WINDOWS_DEPS)
version=$(cached CMAKE_PROJECT_VERSION)
[ -n "$deps" ] && [ -n "$version" ] || { echo "$build is no Windows build of the program" >&2; exit 1; }
qt=$deps/qt
name=glowtile-simulator-$version-windows-x86_64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip" "$out/$name-setup.exe"
mkdir -p "$stage"/{platforms,styles,imageformats,games}

cp "$build/bin/glowtile-simulator.exe" "$stage/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$qt"/bin/lib{stdc++-6,gcc_s_seh-1,winpthread-1}.dll "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt"/plugins/imageformats/q{gif,ico}.dll "$stage/imageformats/"
cp "$deps/bin/SDL2.dll" "$stage/"
cp "$win32/glowtile-simhost.exe" "$win32/GlowTileSimDll.dll" "$stage/"
cp "$build"/bin/games/*.gtbin "$stage/games/"
cp "$top/README.md" "$top/LICENSE" "$stage/"
# The documents, for Help/Documentation.
cp -r "$top/docs" "$stage/"

# Debugging information stays in the build; the release's files are stripped.
while read -r file; do
    case "$file" in
    glowtile-simhost.exe | GlowTileSimDll.dll) i686-w64-mingw32-strip --strip-unneeded "$stage/$file" ;;
    *) x86_64-w64-mingw32-strip --strip-unneeded "$stage/$file" ;;
    esac
done < <(cd "$stage" && find . -iname '*.exe' -o -iname '*.dll' | sed 's|^\./||')

# Imports that are neither in the release nor Windows' own would stop the program on a
# user's machine, whatever this machine has on its search path.
system=${WINEPREFIX:+$WINEPREFIX/drive_c/windows}
missing=0
while read -r file; do
    case "$file" in
    glowtile-simhost.exe | GlowTileSimDll.dll) dump=i686-w64-mingw32-objdump; sys=syswow64 ;;
    *) dump=x86_64-w64-mingw32-objdump; sys=system32 ;;
    esac
    for dll in $("$dump" -p "$stage/$file" | sed -n 's/^\s*DLL Name: //p'); do
        [ -n "$(find "$stage" -maxdepth 1 -iname "$dll")" ] && continue
        [[ "$dll" == api-ms-win-* ]] && continue
        if [ -n "$system" ]; then
            [ -n "$(find "$system/$sys" -maxdepth 1 -iname "$dll")" ] && continue
        else
            case "${dll,,}" in
            kernel32.dll | user32.dll | gdi32.dll | shell32.dll | advapi32.dll | ole32.dll | \
                oleaut32.dll | msvcrt.dll | ws2_32.dll | imm32.dll | winmm.dll | version.dll | \
                setupapi.dll | uxtheme.dll | dwmapi.dll | comdlg32.dll | netapi32.dll | \
                userenv.dll | shlwapi.dll | d3d9.dll | d3d11.dll | dxgi.dll | dwrite.dll | d2d1.dll | \
                rpcrt4.dll | cfgmgr32.dll | mpr.dll | authz.dll | wtsapi32.dll | shcore.dll | \
                winspool.drv | comctl32.dll | crypt32.dll | dcomp.dll | hid.dll) continue ;;
            esac
        fi
        echo "windows-release: $file needs $dll, which is not in the release" >&2
        missing=1
    done
done < <(cd "$stage" && find . -iname '*.exe' -o -iname '*.dll' | sed 's|^\./||')
[ "$missing" -eq 0 ] || exit 1

(cd "$out" && zip -qr "$name.zip" "$name")

# The installer's two lists of files: what to put where, and what to remove again, deepest
# folders last.
files=$out/$name-files.nsh
unfiles=$out/$name-unfiles.nsh
: >"$files"
: >"$unfiles"
while read -r folder; do
    rel=${folder#.}
    echo "SetOutPath \"\$INSTDIR${rel//\//\\}\"" >>"$files"
    find "$stage/$folder" -maxdepth 1 -type f | sort | while read -r file; do
        base=$(basename "$file")
        sub=${rel#/}
        if [ -z "$sub" ] && [ "$base" = GlowTileSimDll.dll ]; then
            # The user may put the makers' library in its place: the installer keeps that one.
            sha=$(sha256sum "$file" | cut -d' ' -f1)
            echo "!insertmacro SimLibrary \"$file\" \"$sha\"" >>"$files"
            echo "!insertmacro UnSimLibrary \"$sha\"" >>"$unfiles"
        elif [[ "$sub" == games || "$sub" == games/* ]]; then
            # The user may change a sample game: the installer keeps a changed one.
            echo "!insertmacro SampleGame \"${sub//\//\\}\" \"$base\" \"$file\"" >>"$files"
            echo "!insertmacro UnSampleGame \"${sub//\//\\}\" \"$base\"" >>"$unfiles"
        else
            echo "File \"$file\"" >>"$files"
            echo "Delete \"\$INSTDIR${rel//\//\\}\\$base\"" >>"$unfiles"
        fi
    done
done < <(cd "$stage" && find . -type d | sort)
(cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r folder; do
    rel=${folder#.}
    echo "RMDir \"\$INSTDIR${rel//\//\\}\"" >>"$unfiles"
done
echo 'SetOutPath "$INSTDIR"' >>"$files"
makensis -V2 -DVERSION="$version" -DICON="$top/dist/icons/org.glowtile.Simulator.ico" \
    -DOUTFILE="$out/$name-setup.exe" -DFILES="$files" -DUNFILES="$unfiles" \
    "$top/dist/windows/installer.nsi" >/dev/null
rm -f "$files" "$unfiles"

echo "$stage"
echo "$out/$name.zip"
echo "$out/$name-setup.exe"
