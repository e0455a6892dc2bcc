; The Windows installer: the zip's folder, installed per user (or for all users when started
; as an administrator with /ALLUSERS), with Start-menu entries for the window and the live
; server that start in the race program's folder (asked on a page of its own; /RENNORDNER=folder
; on a silent install). The uninstaller removes the program and its entries, never the user's
; settings in the registry. makensis -DVERSION=... -DSTAGE=folder -DOUTFILE=file korax2web.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "LogicLib.nsh"

Name "Korax2Web ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korax2Web"

; Both programs open trakondatv1.mdb in the folder they start in, as the race program keeps it
; in its own: that folder is the shortcuts' "start in" folder.
Var RaceFolder

!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "Ordner des Rennprogramms"
!define MUI_PAGE_HEADER_SUBTEXT "Wo liegt die Renndatenbank trakondatv1.mdb?"
!define MUI_DIRECTORYPAGE_TEXT_TOP "Korax2Web liest die Renndatenbank trakondatv1.mdb in dem Ordner, in dem es gestartet wird. Wählen Sie den Ordner des Rennprogramms, in dem diese Datei liegt: darin starten Korax2Web und der Live-Server aus dem Startmenü."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Ordner der Renndatenbank"
!define MUI_DIRECTORYPAGE_VARIABLE $RaceFolder
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckRaceFolder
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
    ; /RENNORDNER="C:\Rennen\Größe 2024" as typed, or quoted whole as programs quote an argument.
    ${WordReplace} $R0 '"/RENNORDNER=' '/RENNORDNER="' "+" $R0
    ClearErrors
    ${GetOptions} $R0 "/RENNORDNER=" $RaceFolder
    ${If} ${Errors}
    ${OrIf} $RaceFolder == ""
        StrCpy $RaceFolder "$DOCUMENTS"
    ${EndIf}
FunctionEnd

; A folder without the race database is taken only when the user says so (the race program may
; not have made it yet).
Function CheckRaceFolder
    ${IfNot} ${FileExists} "$RaceFolder\trakondatv1.mdb"
    ${AndIfNot} ${FileExists} "$RaceFolder\trakondat.mdb"
        MessageBox MB_YESNO|MB_ICONQUESTION "Im Ordner „$RaceFolder“ liegt keine trakondatv1.mdb.$\r$\nDiesen Ordner trotzdem nehmen?" /SD IDYES IDYES taken
        Abort
    taken:
    ${EndIf}
FunctionEnd

Section "Korax2Web"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\Deinstallieren.exe"
    CreateDirectory "$SMPROGRAMS\Korax2Web"
    ; "Start in": the race program's folder, where the database lies.
    SetOutPath "$RaceFolder"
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
