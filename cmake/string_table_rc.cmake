# Writes the STRINGTABLE of LUMIDREA.scr from the program's own table of texts, so Windows'
# string resources and the texts the program shows have one source.
#   cmake -DHEADER=resources/strings.h -DSOURCE=resources/strings.cpp -DOUT=strings.rc -P string_table_rc.cmake
# The ids come from the enum in the header, the texts from the {ID, "text"} rows of the source.
file(READ ${HEADER} header)
file(READ ${SOURCE} source)

string(REGEX MATCHALL "IDS_[A-Z0-9_]+ = [0-9]+" numbered "${header}")
set(rows "")
set(count 0)
foreach(entry ${numbered})
  string(REGEX REPLACE " = .*" "" name "${entry}")
  string(REGEX REPLACE ".* = " "" number "${entry}")
  # The text: one string literal after the id, escapes \" and \\ allowed.
  if(NOT source MATCHES "{${name},[ \t\r\n]*\"(([^\"\\\\]|\\\\.)*)\"}")
    message(FATAL_ERROR "${SOURCE}: no text for ${name} (one string literal per row is expected)")
  endif()
  set(text "${CMAKE_MATCH_1}")
  # C escapes to the resource compiler's: a quote is doubled, a backslash stays a backslash.
  string(REPLACE "\\\"" "\"\"" text "${text}")
  string(APPEND rows "    ${number} \"${text}\"\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${HEADER}: no text ids found")
endif()

set(content "// Made by cmake/string_table_rc.cmake from resources/strings.h and strings.cpp; do not edit.\nSTRINGTABLE\nBEGIN\n${rows}END\n")
# Unchanged content keeps the file's time, so nothing is rebuilt for nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
