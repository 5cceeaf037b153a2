; The Windows installer: per machine into Program Files, a Start-menu shortcut and an
; uninstaller listed in Apps & features. It asks nothing but the elevation Windows asks, and
; to close Quorvel while it runs. Its pages are Japanese, English on other systems.
; makensis -DVERSION=1.0.0 -DSTAGE=<folder with Quorvel.exe and its DLLs> -DICON=<.ico>
;           -DSIZE_KB=<size of STAGE> -DOUTFILE=<setup.exe>
;           -DIDENTITY=<Identity.nsh of the Windows build>
;           -DUNINSTALL_LIST=<.nsh of InstalledFile and InstalledFolder lines for STAGE>
; A 64-bit installer for a 64-bit program: it runs where Quorvel runs, Wine64 included; its
; registry view and folders are the 64-bit ones.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; No file dates inside: the installer's bytes depend on what the files hold, not on when they
; were staged. Installed files are dated by the installation.
SetDateSave off
; A file that cannot be replaced stops the installation (interactively: retry or cancel)
; rather than leaving the old one behind under the new version's entry.
AllowSkipFiles off

!define APP "Quorvel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; Exit codes besides NSIS's own (0 done, 1 cancelled, 2 stopped by an error); the README
; lists them.
!define EXIT_RUNNING 3
!define EXIT_FILES_REMAIN 4
; PUBLISHER, OWNER_NOTICE, RUNNING_MARK: shared with the exes.
!include /CHARSET=UTF8 "${IDENTITY}"

!include "MUI2.nsh"
!include "LogicLib.nsh"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APP}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_INSTFILES
; The first language serves every system whose language is not listed.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString Running ${LANG_JAPANESE} \
    "${APP} が実行中です。${APP} を終了してから［再試行］を押してください。"
LangString Running ${LANG_ENGLISH} "${APP} is running. Close ${APP}, then choose Retry."
LangString FilesRemain ${LANG_JAPANESE} \
    "一部のファイルを削除できなかったため、${APP} の登録を残しました。ファイルを使っているプログラムを終了してから、もう一度アンインストールしてください。"
LangString FilesRemain ${LANG_ENGLISH} \
    "Some files could not be removed, so ${APP} stays registered. Close the programs using them, then uninstall again."

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "${APP}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${APP} セットアップ"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "${OWNER_NOTICE}"

; Goes on once no Quorvel runs. While one does: interactively asks to close it and retry;
; silently, or on Cancel, ends with EXIT_RUNNING before anything has changed.
!macro WaitUntilNotRunning
    ${Do}
        ; SYNCHRONIZE is all it takes to see the mark; a mark of another user's program may
        ; refuse even that (ERROR_ACCESS_DENIED, 5), and still shows that it runs.
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MARK}") p.r0 ?e'
        Pop $1
        ${If} $0 P= 0
        ${AndIf} $1 <> 5
            ${Break}
        ${EndIf}
        ${If} $0 P<> 0
            System::Call 'kernel32::CloseHandle(p r0)'
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel ${EXIT_RUNNING}
        Quit
        retry:
    ${Loop}
!macroend

Function .onInit
    SetRegView 64
    SetShellVarContext all
    ; An installed copy is upgraded in its own folder, whatever /D= says: a second copy
    ; elsewhere would take over the entry and leave the first one behind for good.
    ; (InstallDirRegKey would give way to /D=.)
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
        StrCpy $INSTDIR $0
    ${EndIf}
    !insertmacro WaitUntilNotRunning
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
    !insertmacro WaitUntilNotRunning
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortCut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\Quorvel.exe"

    ; Written last: an installation stopped by a file it could not replace records nothing.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Quorvel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; KiB, as Apps & features reads it.
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    ; Only the files it installed, and their folders once empty: /D= may have chosen a
    ; folder that holds other things too.
    !macro InstalledFile path
        Delete "$INSTDIR\${path}"
    !macroend
    !macro InstalledFolder path
        RMDir "$INSTDIR\${path}"
    !macroend
    !include "${UNINSTALL_LIST}"

    ; Then whether any is still there: in use, or refused to this user.
    !macroundef InstalledFile
    !macroundef InstalledFolder
    !macro InstalledFile path
        ${If} ${FileExists} "$INSTDIR\${path}"
            StrCpy $0 remains
        ${EndIf}
    !macroend
    !macro InstalledFolder path
    !macroend
    StrCpy $0 ""
    !include "${UNINSTALL_LIST}"
    ${If} $0 == ""
        ; Still there when it runs in place (_?=) instead of from its copy in TEMP.
        Delete "$INSTDIR\Uninstall.exe"
        ${If} ${FileExists} "$INSTDIR\Uninstall.exe"
            StrCpy $0 remains
        ${EndIf}
    ${EndIf}

    ; The entry, the shortcut and the uninstaller stay while anything remains, so that the
    ; uninstallation can be finished later.
    ${If} $0 == ""
        RMDir "$INSTDIR"
        Delete "$SMPROGRAMS\${APP}.lnk"
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${Else}
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(FilesRemain)" /SD IDOK
        SetErrorLevel ${EXIT_FILES_REMAIN}
    ${EndIf}
SectionEnd
