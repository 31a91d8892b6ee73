; The Windows edition's installer, written by packaging/windows/package.sh:
;   makensis -DVERSION=V -DEXE=Ostrane.exe -DICON=ostrane.ico -DLICENSES=DIR -DOUTFILE=setup.exe Ostrane.nsi
; Per user (into the user's own programs folder, the default) or per machine
; (into Program Files), chosen on its first page or by /CurrentUser and
; /AllUsers; /S installs silently. It adds a Start-menu shortcut, an
; uninstaller registered under "Apps" and, optionally, Ostrane under "Open
; with" for PNG, JPEG and BMP files.
; A 64-bit installer for a 64-bit program (and for Wine without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Ostrane"
!define APPLICATION_KEY "Software\Classes\Applications\Ostrane.exe"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "Ostrane"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include x64.nsh

Name "Ostrane"
OutFile "${OUTFILE}"
BrandingText "Ostrane ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Ostrane"
VIAddVersionKey /LANG=1033 "FileDescription" "Ostrane ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Ostrane developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\Ostrane.exe"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The file types "Open with" offers Ostrane for.
!macro OpenWithType EXT
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" "${EXT}" ""
  WriteRegStr SHCTX "Software\Classes\${EXT}\OpenWithList\Ostrane.exe" "" ""
!macroend

; Removes a key only when nothing is left in it: a file type's key may be
; the system's or another program's.
!macro RemoveKeyIfEmpty KEY
  Push $0
  Push $1
  EnumRegKey $0 SHCTX "${KEY}" 0
  EnumRegValue $1 SHCTX "${KEY}" 0
  ${If} $0 == ""
  ${AndIf} $1 == ""
    DeleteRegKey SHCTX "${KEY}"
  ${EndIf}
  Pop $1
  Pop $0
!macroend

!macro NoOpenWithType EXT
  DeleteRegKey SHCTX "Software\Classes\${EXT}\OpenWithList\Ostrane.exe"
  !insertmacro RemoveKeyIfEmpty "Software\Classes\${EXT}\OpenWithList"
  !insertmacro RemoveKeyIfEmpty "Software\Classes\${EXT}"
!macroend

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Ostrane" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${EXE}"
  SetOutPath "$INSTDIR\licenses"
  File "${LICENSES}\*.txt"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Ostrane.lnk" "$INSTDIR\Ostrane.exe" "" "$INSTDIR\Ostrane.exe" 0 SW_SHOWNORMAL "" \
    "Captures and saves screen images"
  ; What "Apps" shows and runs.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Ostrane"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Ostrane developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Ostrane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Ostrane under $\"Open with$\" for PNG, JPEG and BMP files" SectionOpenWith
  WriteRegStr SHCTX "${APPLICATION_KEY}" "FriendlyAppName" "Ostrane"
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\Ostrane.exe" "%1"'
  !insertmacro OpenWithType ".png"
  !insertmacro OpenWithType ".jpg"
  !insertmacro OpenWithType ".jpeg"
  !insertmacro OpenWithType ".bmp"
  ; SHCNE_ASSOCCHANGED: Explorer reads the types again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\Ostrane.exe"
  Delete "$INSTDIR\licenses\*.txt"
  RMDir "$INSTDIR\licenses"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Ostrane.lnk"
  DeleteRegKey SHCTX "${APPLICATION_KEY}"
  !insertmacro RemoveKeyIfEmpty "Software\Classes\Applications"
  !insertmacro NoOpenWithType ".png"
  !insertmacro NoOpenWithType ".jpg"
  !insertmacro NoOpenWithType ".jpeg"
  !insertmacro NoOpenWithType ".bmp"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; Parents made by the install alone (a new user's registry may lack them).
  !insertmacro RemoveKeyIfEmpty "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  !insertmacro RemoveKeyIfEmpty "Software\Classes"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
