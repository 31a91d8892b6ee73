# cmake -DPROGRAM=ostrane -DVERSION=X -DOUTPUT=ostrane.1 -P ManPage.cmake
# Writes the manual page from the program's own --help, so the two never
# disagree, and compresses it as Debian wants (OUTPUT.gz).
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
# roff: a backslash is \e, a minus sign \-, and a line must not start with
# a control character.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE ${OUTPUT} ".TH OSTRANE 1 \"\" \"Ostrane ${VERSION}\" \"User Commands\"
.SH NAME
ostrane \\- capture the image of a window or of one control
.SH DESCRIPTION
Ostrane captures the image of another window, of one control inside it or
of the whole screen, and copies, pastes, saves and opens images. Started
without a command it opens its window; press the mouse button on
\"Get Control Image\", drag over the target and release there.
.SH GNOME
GNOME gives other programs pixels only through the desktop portal. There
the button opens GNOME's own screenshot picker instead of the drag, and
\\fBcapture\\fR takes \\fB\\-\\-root\\fR (the whole screen, which the desktop may ask
you to allow the first time) and \\fB\\-\\-pick\\fR (the picker's choice); the other
targets and \\fBlist\\fR exit with status 1 and say why. On other desktops
\\fB\\-\\-pick\\fR asks the portal where one answers, and fails with status 1 where
none does. The portal's own file is removed once read.
OSTRANE_PORTAL_WAIT=SECONDS bounds the wait for the portal (120 by default);
a portal that does not answer in time fails the capture.
.SH USAGE
.nf
${help}.fi
")
execute_process(COMMAND gzip -9nf ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed: ${status}")
endif()
