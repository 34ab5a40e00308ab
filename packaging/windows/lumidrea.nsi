; The LUMIDREA setup program. It puts the screen saver and its data into Program Files and the
; .scr also into System32, where Windows' list of screen savers looks; stores the data folder for
; the program; optionally makes LUMIDREA the current user's screen saver; adds Start-menu entries,
; an Add/Remove Programs entry and an uninstaller.
; Made by scripts/package-windows.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DBUILD=<folder with LUMIDREA.scr, dat/, LICENSE.txt,
;            dat_uninstall.nsh> -DROOT=<source tree> -DOUT=<setup.exe> lumidrea.nsi
; Options: /S installs silently; /NOSCREENSAVER leaves the user's screen saver as it is.

Unicode true
; A 64-bit installer for the 64-bit program: $SYSDIR is the real System32 and the registry view is
; the one the program reads, with no redirection to SysWOW64 or WOW6432Node.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "LUMIDREA"
!define PUBLISHER "LUMIDREA"
!define SETTINGS_KEY "SOFTWARE\KOBALTINE\QIRVA"
!define VENDOR_KEY "SOFTWARE\KOBALTINE"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LUMIDREA"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "${PRODUCT}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ROOT}/resources/windows/lumidrea.ico"
!define MUI_UNICON "${ROOT}/resources/windows/lumidrea.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${BUILD}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\LUMIDREA.scr"
!define MUI_FINISHPAGE_RUN_PARAMETERS "/c"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunSettings)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the default; the system's language picks the other.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

LangString SectionProgram ${LANG_ENGLISH} "LUMIDREA screen saver"
LangString SectionProgram ${LANG_JAPANESE} "LUMIDREA スクリーンセーバー"
LangString SectionChoice ${LANG_ENGLISH} "Make LUMIDREA my screen saver"
LangString SectionChoice ${LANG_JAPANESE} "LUMIDREA をスクリーンセーバーにする"
LangString RunSettings ${LANG_ENGLISH} "Choose the LUMIDREA saver now"
LangString RunSettings ${LANG_JAPANESE} "LUMIDREA のセーバーをいま選ぶ"
LangString ShortcutSettings ${LANG_ENGLISH} "LUMIDREA Settings"
LangString ShortcutSettings ${LANG_JAPANESE} "LUMIDREA の設定"
LangString ShortcutUninstall ${LANG_ENGLISH} "Uninstall LUMIDREA"
LangString ShortcutUninstall ${LANG_JAPANESE} "LUMIDREA のアンインストール"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
!macro VERSION_KEYS LANG
  VIAddVersionKey /LANG=${LANG} "ProductName" "${PRODUCT}"
  VIAddVersionKey /LANG=${LANG} "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=${LANG} "FileDescription" "${PRODUCT} Setup"
  VIAddVersionKey /LANG=${LANG} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANG} "LegalCopyright" "Copyright (c) 2026 LUMIDREA (MIT License)"
!macroend
!insertmacro VERSION_KEYS ${LANG_ENGLISH}
!insertmacro VERSION_KEYS ${LANG_JAPANESE}

Section "$(SectionProgram)" SecProgram
  SectionIn RO
  SetShellVarContext all

  SetOutPath "$INSTDIR"
  File "${BUILD}/LUMIDREA.scr"
  File "${BUILD}/LICENSE.txt"
  SetOutPath "$INSTDIR\dat"
  File /r "${BUILD}/dat/*.*"
  File /oname=$SYSDIR\LUMIDREA.scr "${BUILD}/LUMIDREA.scr"
  SetOutPath "$INSTDIR"

  ; The program finds its data below this folder; it expects the trailing backslash.
  WriteRegStr HKLM "${SETTINGS_KEY}" "AppDir" "$INSTDIR\"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(ShortcutSettings).lnk" "$INSTDIR\LUMIDREA.scr" "/c" "$INSTDIR\LUMIDREA.scr" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(ShortcutUninstall).lnk" "$INSTDIR\uninstall.exe"

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\LUMIDREA.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The installing user's screen saver: the copy in System32, as Windows' own dialog would store it.
Section "$(SectionChoice)" SecChoice
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\LUMIDREA.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
SectionEnd

Function .onInit
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOSCREENSAVER" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecChoice}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all

  Delete "$SYSDIR\LUMIDREA.scr"
  Delete "$INSTDIR\LUMIDREA.scr"
  Delete "$INSTDIR\LICENSE.txt"
  ; The data files it installed, one by one: files a user added to dat\ stay.
  !include "${BUILD}/dat_uninstall.nsh"
  RMDir "$INSTDIR\dat"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\*.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; The user's screen saver only while it is still LUMIDREA.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${GetFileName} $0 $1
  ${If} $1 == "LUMIDREA.scr"
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${EndIf}
  ; The user's choice of saver, and the machine's settings with the data folder.
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${VENDOR_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "${VENDOR_KEY}"
  ; Last: the entry in Add/Remove Programs.
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
