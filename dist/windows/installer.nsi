; SPDX-License-Identifier: MIT
; The Windows installer: per user, without administrator rights. It installs the portable
; release's files into a folder of the program's own name, a Start-menu entry and the .gtbin
; and .gtreplay file types, and its uninstaller removes exactly those and the program's saved
; settings. tools/windows-release.sh defines VERSION, ICON, OUTFILE and the two lists of the
; release's files, FILES and UNFILES, which place the sample games with SampleGame and remove
; them with UnSampleGame.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define NAME "GLOWtile Simulator"
!define EXE "glowtile-simulator.exe"
!define PROGID "GLOWtile.Game"
!define REPLAY_PROGID "GLOWtile.Replay"
!define SETTINGS_KEY "Software\GLOWtile\Simulator"
; The simulation library: ours, or the makers' one that the user put in its place, which is kept.
!define LIBRARY "GlowTileSimDll.dll"
; Each sample game's file time as installed: a game whose time differs was changed by the user.
!define GAMES_KEY "${SETTINGS_KEY}\Games"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\GLOWtileSimulator"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

; Nothing of the system's is touched, so the usual advice to close every program first would
; only mislead.
!define MUI_WELCOMEPAGE_TEXT "This installs ${NAME} ${VERSION} for you alone, without \
    administrator rights.$\r$\n$\r$\nIf ${NAME} is running, close it before you go on.\
    $\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!define MUI_DIRECTORYPAGE_TEXT_TOP "${NAME} goes into a folder $\"${NAME}$\" of its own inside \
    the folder you choose (unless you choose an installation of it, which is updated). Your \
    own files there are never replaced, and sample games you changed are kept, as is a \
    ${LIBRARY} that is not ours (the makers' library you put in place of ours): an update and \
    the uninstaller leave it there."
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Run ${NAME}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The functions both the installer and the uninstaller use (NSIS wants the latter's named un.).
!macro SharedFunctions un
    ; $0 = 1 while a process runs the program from $INSTDIR. Copies elsewhere do not count.
    Function ${un}RunningCopy
        StrCpy $0 0
        System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r1'
        ${If} $1 P= -1
            Return
        ${EndIf}
        ; PROCESSENTRY32W: its size first, the process id third, the file name last.
        System::Call '*(&l4, i, i, p, i, i, i, i, i, &w260) p .r2'
        System::Call 'kernel32::Process32FirstW(p r1, p r2) i .r3'
        ${DoWhile} $3 <> 0
            System::Call '*$2(i, i, i .r4, p, i, i, i, i, i, &w260 .r5)'
            ${If} $5 == "${EXE}"
                ; PROCESS_QUERY_LIMITED_INFORMATION
                System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r4) p .r6'
                ${If} $6 P<> 0
                    System::Call 'kernel32::QueryFullProcessImageNameW(p r6, i 0, w .r7, *i ${NSIS_MAX_STRLEN}) i .r8'
                    System::Call 'kernel32::CloseHandle(p r6)'
                    ${If} $8 <> 0
                    ${AndIf} $7 == "$INSTDIR\${EXE}"
                        StrCpy $0 1
                        ${Break}
                    ${EndIf}
                ${EndIf}
            ${EndIf}
            System::Call 'kernel32::Process32NextW(p r1, p r2) i .r3'
        ${Loop}
        System::Free $2
        System::Call 'kernel32::CloseHandle(p r1)'
    FunctionEnd

    ; Files of a running program cannot all be replaced or removed: the user closes it first.
    ; A silent run cannot ask, so it stops (exit status 2).
    Function ${un}AskToClose
    retry:
        Call ${un}RunningCopy
        StrCmp $0 0 done
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${NAME} is running from $INSTDIR.$\r$\n$\r$\nClose it, then choose Retry." \
            /SD IDCANCEL IDRETRY retry
        DetailPrint "${NAME} is still running from $INSTDIR: nothing was changed."
        SetErrorLevel 2
        Abort "${NAME} is still running from $INSTDIR."
    done:
    FunctionEnd
    ; $R8 = the SHA-256 of the file $R9 in lower-case hex, or empty when it cannot be read.
    Function ${un}FileSha256
        Push $0
        Push $1
        Push $2
        Push $3
        Push $4
        Push $5
        Push $6
        Push $7
        StrCpy $R8 ""
        StrCpy $5 -1
        ; GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING
        System::Call 'kernel32::CreateFileW(w R9, i 0x80000000, i 1, p 0, i 3, i 0x80, p 0) p .r0'
        ${If} $0 P<> -1
            ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256
            System::Call 'advapi32::CryptAcquireContextW(*p .r1, p 0, p 0, i 24, i 0xF0000000) i .r2'
            ${If} $2 <> 0
                System::Call 'advapi32::CryptCreateHash(p r1, i 0x800c, p 0, i 0, *p .r3) i .r2'
                ${If} $2 <> 0
                    System::Alloc 65536
                    Pop $4
                    ${Do}
                        System::Call 'kernel32::ReadFile(p r0, p r4, i 65536, *i .r5, p 0) i .r2'
                        ${If} $2 = 0
                            StrCpy $5 -1
                            ${ExitDo}
                        ${EndIf}
                        ${IfThen} $5 = 0 ${|} ${ExitDo} ${|}
                        System::Call 'advapi32::CryptHashData(p r3, p r4, i r5, i 0) i .r2'
                        ${If} $2 = 0
                            StrCpy $5 -1
                            ${ExitDo}
                        ${EndIf}
                    ${Loop}
                    ${If} $5 = 0
                        System::Call 'advapi32::CryptGetHashParam(p r3, i 2, p r4, *i 32, i 0) i .r2'
                        ${If} $2 <> 0
                            ${For} $6 0 31
                                IntOp $7 $4 + $6
                                System::Call '*$7(&i1 .r2)'
                                IntOp $2 $2 & 0xFF
                                IntFmt $2 "%02x" $2
                                StrCpy $R8 "$R8$2"
                            ${Next}
                        ${EndIf}
                    ${EndIf}
                    System::Free $4
                    System::Call 'advapi32::CryptDestroyHash(p r3)'
                ${EndIf}
                System::Call 'advapi32::CryptReleaseContext(p r1, i 0)'
            ${EndIf}
            System::Call 'kernel32::CloseHandle(p r0)'
        ${EndIf}
        Pop $7
        Pop $6
        Pop $5
        Pop $4
        Pop $3
        Pop $2
        Pop $1
        Pop $0
    FunctionEnd
    ; $R0 = 1 when $INSTDIR holds no simulation library, or the one this installer put there (its
    ; SHA-256 recorded then) or brings ($R6); 0 for another library, the makers' one that the
    ; user put in its place. A library that cannot be read counts as the user's.
    Function ${un}IsOurLibrary
        StrCpy $R0 1
        ${If} ${FileExists} "$INSTDIR\${LIBRARY}"
            StrCpy $R9 "$INSTDIR\${LIBRARY}"
            Call ${un}FileSha256
            ReadRegStr $R7 HKCU "${SETTINGS_KEY}" "LibrarySha256"
            StrCpy $R0 0
            ${If} $R8 != ""
                ${If} $R8 == $R7
                ${OrIf} $R8 == $R6
                    StrCpy $R0 1
                ${EndIf}
            ${EndIf}
        ${EndIf}
    FunctionEnd
!macroend

!insertmacro SharedFunctions ""
!insertmacro SharedFunctions "un."

; $0 = 1 when $INSTDIR holds an installation of ours (which may be updated in place).
Function IsOurInstallation
    StrCpy $0 0
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
        StrCpy $0 1
    ${EndIf}
FunctionEnd

; A chosen folder that is not an installation of ours gets a folder of our name inside it, so
; that the user's own files there are never replaced nor removed.
Function OwnFolder
    Call IsOurInstallation
    ${If} $0 = 1
        Return
    ${EndIf}
    ${Do}
        StrCpy $1 "$INSTDIR" "" -1
        ${IfThen} $1 != "\" ${|} ${ExitDo} ${|}
        StrCpy $INSTDIR "$INSTDIR" -1
    ${Loop}
    ${GetFileName} "$INSTDIR" $1
    ${If} $1 != "${NAME}"
        StrCpy $INSTDIR "$INSTDIR\${NAME}"
    ${EndIf}
FunctionEnd

; $0 = 1 when $INSTDIR holds files but no installation of ours: nothing is put there.
Function IsForeignFolder
    Call IsOurInstallation
    ${If} $0 = 1
        StrCpy $0 0
        Return
    ${EndIf}
    FindFirst $1 $2 "$INSTDIR\*.*"
    ${DoWhile} $2 != ""
        ${If} $2 != "."
        ${AndIf} $2 != ".."
            StrCpy $0 1
            ${Break}
        ${EndIf}
        FindNext $1 $2
    ${Loop}
    FindClose $1
FunctionEnd

Function .onInit
    SetShellVarContext current
    Call OwnFolder
    ${If} ${Silent}
        Call IsForeignFolder
        ${If} $0 = 1
            MessageBox MB_ICONSTOP "$INSTDIR already holds other files." /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

Function DirectoryLeave
    Call OwnFolder
    Call IsForeignFolder
    ${If} $0 = 1
        MessageBox MB_ICONEXCLAMATION \
            "$INSTDIR already holds other files. Choose an empty folder or a new one."
        Abort
    ${EndIf}
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; A sample game, unless the user changed the one installed before: that one is kept.
!macro SampleGame FOLDER NAME SOURCE
    StrCpy $R0 1
    ${If} ${FileExists} "$INSTDIR\${FOLDER}\${NAME}"
        GetFileTime "$INSTDIR\${FOLDER}\${NAME}" $0 $1
        ReadRegStr $2 HKCU "${GAMES_KEY}" "${FOLDER}\${NAME}"
        ${If} "$0 $1" != "$2"
            StrCpy $R0 0
        ${EndIf}
    ${EndIf}
    ${If} $R0 = 1
        File "${SOURCE}"
        GetFileTime "$INSTDIR\${FOLDER}\${NAME}" $0 $1
        WriteRegStr HKCU "${GAMES_KEY}" "${FOLDER}\${NAME}" "$0 $1"
    ${Else}
        DetailPrint "Kept $INSTDIR\${FOLDER}\${NAME}, which was changed after it was installed."
    ${EndIf}
!macroend

; The simulation library, unless the one there is not ours (checked by its SHA-256): the makers'
; library that the user put in place of ours stays, through updates and the uninstaller.
!macro SimLibrary SOURCE SHA
    StrCpy $R6 "${SHA}"
    Call IsOurLibrary
    ${If} $R0 = 1
        File "${SOURCE}"
        WriteRegStr HKCU "${SETTINGS_KEY}" "LibrarySha256" "${SHA}"
    ${Else}
        DetailPrint "Kept $INSTDIR\${LIBRARY}, which is not the library this installer put there."
    ${EndIf}
!macroend
!macro UnSimLibrary SHA
    StrCpy $R6 "${SHA}"
    Call un.IsOurLibrary
    ${If} $R0 = 1
        Delete "$INSTDIR\${LIBRARY}"
    ${Else}
        DetailPrint "Kept $INSTDIR\${LIBRARY}, which is not the library this installer put there."
    ${EndIf}
!macroend
; Removed only as it was installed.
!macro UnSampleGame FOLDER NAME
    ClearErrors
    GetFileTime "$INSTDIR\${FOLDER}\${NAME}" $0 $1
    ${IfNot} ${Errors}
        ReadRegStr $2 HKCU "${GAMES_KEY}" "${FOLDER}\${NAME}"
        ${If} "$0 $1" == "$2"
            Delete "$INSTDIR\${FOLDER}\${NAME}"
        ${Else}
            DetailPrint "Kept $INSTDIR\${FOLDER}\${NAME}, which was changed after it was installed."
        ${EndIf}
    ${EndIf}
!macroend

Section "Install" SecInstall
    Call AskToClose
    SetOutPath "$INSTDIR"
    !include "${FILES}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; Started from the Start menu without a game, the Open dialog starts in the shortcut's
    ; "Start in" folder: the sample games'.
    SetOutPath "$INSTDIR\games"
    CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${EXE}"
    SetOutPath "$INSTDIR"

    WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
    ; The file types, for this user only: games open, recordings play back.
    WriteRegStr HKCU "Software\Classes\.gtbin" "" "${PROGID}"
    WriteRegStr HKCU "Software\Classes\${PROGID}" "" "GLOWtile game"
    WriteRegStr HKCU "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\${EXE}",0'
    WriteRegStr HKCU "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
    WriteRegStr HKCU "Software\Classes\.gtreplay" "" "${REPLAY_PROGID}"
    WriteRegStr HKCU "Software\Classes\${REPLAY_PROGID}" "" "GLOWtile input recording"
    WriteRegStr HKCU "Software\Classes\${REPLAY_PROGID}\DefaultIcon" "" '"$INSTDIR\${EXE}",0'
    WriteRegStr HKCU "Software\Classes\${REPLAY_PROGID}\shell\open\command" "" \
        '"$INSTDIR\${EXE}" --replay "%1"'

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "GLOWtile"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}",0'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; In KiB, as Windows' list of programs shows it.
    SectionGetSize ${SecInstall} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    ; Explorer shows the new file types' icons at once.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
    Call un.AskToClose
    ; The installed files one by one, never the folder with whatever else the user put there.
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${NAME}.lnk"

    ; The file types only while they are still ours.
    ReadRegStr $0 HKCU "Software\Classes\.gtbin" ""
    ${If} $0 == "${PROGID}"
        DeleteRegKey HKCU "Software\Classes\.gtbin"
    ${EndIf}
    DeleteRegKey HKCU "Software\Classes\${PROGID}"
    ReadRegStr $0 HKCU "Software\Classes\.gtreplay" ""
    ${If} $0 == "${REPLAY_PROGID}"
        DeleteRegKey HKCU "Software\Classes\.gtreplay"
    ${EndIf}
    DeleteRegKey HKCU "Software\Classes\${REPLAY_PROGID}"
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    ; The key map the program keeps.
    DeleteRegKey HKCU "Software\GLOWtile\GLOWtile-Simulator"
    DeleteRegKey /ifempty HKCU "Software\GLOWtile"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
