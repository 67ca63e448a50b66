# Writes the C++ source that holds the remote page (resources/remote/page.html) as one constant,
# kRemotePageHtml: raw string literals of at most 8000 bytes each, side by side, which the compiler
# joins into one string (compilers cap a single literal's length, some at 16 KiB).
# Run as a script: cmake -DINPUT=page.html -DOUTPUT=PageHtml.cpp -P PageHtml.cmake
# The page must be ASCII (non-ASCII text as HTML entities or \u escapes): a literal cut in the
# middle of a UTF-8 sequence would not be a valid piece of source text.
cmake_minimum_required(VERSION 3.25)
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "PageHtml.cmake: run with -DINPUT=PAGE.html -DOUTPUT=FILE.cpp")
endif()

file(READ "${INPUT}" hex HEX)
string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${hex}")
list(FIND bytes "00" nul)
if(NOT nul EQUAL -1)
  message(FATAL_ERROR "${INPUT}: a NUL byte at offset ${nul}; the page must be text")
endif()
set(high ${bytes})
list(FILTER high INCLUDE REGEX "^[89a-f]")
if(high)
  message(FATAL_ERROR "${INPUT}: the page holds non-ASCII bytes; write such text as HTML entities "
                      "(&#8212;) or script escapes (\\u2014)")
endif()

file(READ "${INPUT}" page)
set(delimiter "page")
string(FIND "${page}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT}: the page holds \")${delimiter}\"\", which ends the raw string literal")
endif()

set(chunk 8000)
string(LENGTH "${page}" length)
set(literals "")
set(offset 0)
while(offset LESS length)
  string(SUBSTRING "${page}" ${offset} ${chunk} piece)
  string(APPEND literals "    R\"${delimiter}(${piece})${delimiter}\"\n")
  math(EXPR offset "${offset} + ${chunk}")
endwhile()
if(literals STREQUAL "")
  set(literals "    \"\"\n")
endif()

set(source "// Written by control/remote/PageHtml.cmake from resources/remote/page.html at build time:
// edit the page, not this file.
#include \"control/remote/PageHtml.h\"

namespace control {

const char* const kRemotePageHtml =
${literals};

}  // namespace control
")
file(WRITE "${OUTPUT}" "${source}")
