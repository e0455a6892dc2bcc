; The Windows installer: the zip's folder, installed per user (or for all users when started
; as an administrator with /ALLUSERS), with Start-menu entries for the window and the live
; server. The uninstaller removes the program and its entries, never the user's settings in the
; registry. makensis -DVERSION=... -DSTAGE=folder -DOUTFILE=file korax2web.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

Name "Korax2Web ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korax2Web"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korax2Web"

Function .onInit
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/ALLUSERS" $R1
    ${IfNot} ${Errors}
        SetShellVarContext all
        StrCpy $INSTDIR "$PROGRAMFILES64\Korax2Web"
    ${EndIf}
FunctionEnd

Section "Korax2Web"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\Deinstallieren.exe"
    CreateDirectory "$SMPROGRAMS\Korax2Web"
    ; "Start in": the user's documents, where a report goes unless the settings name a folder.
    SetOutPath "$DOCUMENTS"
    CreateShortcut "$SMPROGRAMS\Korax2Web\Korax2Web.lnk" "$INSTDIR\korax2web.exe"
    CreateShortcut "$SMPROGRAMS\Korax2Web\Live-Server starten.lnk" "$INSTDIR\korax2web-cli.exe" "serve"
    CreateShortcut "$SMPROGRAMS\Korax2Web\Korax2Web deinstallieren.lnk" "$INSTDIR\Deinstallieren.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Korax2Web"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Deinstallieren.exe"'
SectionEnd

Section "Uninstall"
    ; The settings under HKCU\Software\VB and VBA Program Settings stay: they are the user's.
    Delete "$SMPROGRAMS\Korax2Web\*.lnk"
    RMDir "$SMPROGRAMS\Korax2Web"
    RMDir /r "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
