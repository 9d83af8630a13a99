; The Windows installer of Quorvex, built by scripts/package-windows with
; makensis from the staging folder of `cmake --install` (the files the
; portable zip holds too). Defines it passes:
;   VERSION    the version of project()
;   PUBLISHER  the developers' name of the AppStream metainfo
;   STAGE      the staging folder (quorvex.exe and what it loads)
;   FILES      an include file that installs the staging folder's files
;   UNFILES    an include file that deletes the same files and folders
;   SIZE_KB    their size, for Programs and Features
;   ICON       the program's icon (.ico)
;   OUTFILE    the installer to write
;
; For all users, into Program Files\Quorvex: the update check loads its client
; module only from modules\ beside quorvex.exe, and takes the installation
; folder, which only administrators may write to, as the trust (a folder of
; the user's own could be written by anything the user runs). So the
; installer asks for administrator rights.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex"

Name "Quorvex ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Quorvex"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Quorvex"
    !include "${FILES}"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Quorvex.lnk" "$INSTDIR\quorvex.exe" "" "$INSTDIR\quorvex.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvex"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvex.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the installer put there and nothing else: a folder is removed
; only when it is empty.
Section "Uninstall"
    Delete "$SMPROGRAMS\Quorvex.lnk"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
