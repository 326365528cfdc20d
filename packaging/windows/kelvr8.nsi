; The Windows installer of kelVR8: Program Files, a Start-menu entry,
; "Open with" for checksum lists, an uninstaller; English, German, French.
; makensis -DVERSION=1.0.0.1 -DSTAGE=<folder with bin\ and share\>
;          -DOUTFILE=<setup.exe> -DLICENSE=<LICENSE> -DICON=<kelvr8.ico>
Unicode true
; A 32-bit installer does nothing on a 64-bit-only Wine, and the program is
; 64-bit anyway.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

Name "kelVR8"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\kelVR8"
InstallDirRegKey HKLM "Software\kelVR8" "InstallDir"
RequestExecutionLevel admin
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "kelVR8"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "kelVR8 setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "kelVR8"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kelVR8"
!define APP_KEY "Software\Classes\Applications\kelvr8.exe"
!define PROGID "kelVR8.ChecksumList"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"

LangString ShortcutVerify ${LANG_ENGLISH} "Verify with kelVR8"
LangString ShortcutVerify ${LANG_GERMAN} "Mit kelVR8 prüfen"
LangString ShortcutVerify ${LANG_FRENCH} "Vérifier avec kelVR8"
LangString ListType ${LANG_ENGLISH} "Checksum list"
LangString ListType ${LANG_GERMAN} "Prüfsummenliste"
LangString ListType ${LANG_FRENCH} "Liste de sommes de contrôle"

; The kinds of checksum list the program verifies.
!macro ForEachListKind MACRO
  !insertmacro ${MACRO} ".md5sum"
  !insertmacro ${MACRO} ".md5"
  !insertmacro ${MACRO} ".sha1"
  !insertmacro ${MACRO} ".sha256"
  !insertmacro ${MACRO} ".sha512"
  !insertmacro ${MACRO} ".b2"
!macroend

!macro OpenWith EXT
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" "${EXT}" ""
!macroend

!macro NoOpenWith EXT
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
!macroend

Function .onInit
  SetRegView 64
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "kelVR8"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\kelVR8"
  CreateShortcut "$SMPROGRAMS\kelVR8\kelVR8.lnk" "$INSTDIR\bin\kelvr8.exe" "" "$INSTDIR\bin\kelvr8.exe" 0

  ; "Open with": a list opened so is verified (--check), the way the Linux
  ; desktop's hidden entry does it; it claims no type as the default.
  WriteRegStr HKLM "Software\kelVR8" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "$(ListType)"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\bin\kelvr8.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open" "" "$(ShortcutVerify)"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\bin\kelvr8.exe" --check -- "%1"'
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "kelVR8"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\bin\kelvr8.exe" --check -- "%1"'
  !insertmacro ForEachListKind OpenWith

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "kelVR8"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "kelVR8"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\bin\kelvr8.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\kelVR8\kelVR8.lnk"
  RMDir "$SMPROGRAMS\kelVR8"
  !insertmacro ForEachListKind NoOpenWith
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\kelVR8"
  ; Only what the installer put there; a list the user saved into the
  ; folder stays, and so does the folder then.
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\share"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
