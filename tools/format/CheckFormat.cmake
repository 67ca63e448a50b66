# The formatting check of the source tree: every C and C++ file of the project's folders against
# the repository's .clang-format, through `clang-format --dry-run --Werror`, which names each file
# and line that differs. Run as a test; by hand:
#   cmake -DROOT=<source tree> -DCLANG_FORMAT=clang-format -P tools/format/CheckFormat.cmake
# To format the tree: git ls-files '*.h' '*.cpp' | xargs clang-format -i
if(NOT ROOT OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "CheckFormat.cmake needs -DROOT=<source tree> and -DCLANG_FORMAT=<clang-format>")
endif()
set(folders engine app sound prefs popup ads services inspector control main tools tests bench fuzz)
set(files)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp")
  list(APPEND files ${found})
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no source files found below ${ROOT}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result ERROR_VARIABLE problems)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${problems}\nThese files are not formatted as .clang-format says; format them with\n"
                      "  git ls-files '*.h' '*.cpp' | xargs clang-format -i")
endif()
message(STATUS "${count} files formatted as .clang-format says")
