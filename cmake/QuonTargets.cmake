# Warnings, sanitizers and the helpers every folder uses to declare its targets.

set(QUON_WARNINGS -Wall -Wextra -Werror)
# GCC 12 reports impossible overlaps inside libstdc++'s string concatenation at -O3
# (GCC bug 105329); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QUON_WARNINGS -Wno-restrict)
endif()

if(QUON_SANITIZE STREQUAL "thread")
  set(QUON_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  # A report needs only the lines of its stacks: the full debug information made the
  # optimised build take twice as long to compile.
  add_compile_options(-g1)
elseif(QUON_SANITIZE)
  set(QUON_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)
endif()
if(QUON_SANITIZE)
  add_compile_options(${QUON_SANITIZER_FLAGS})
  add_link_options(${QUON_SANITIZER_FLAGS})
endif()

if(QUON_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The GNU linker spends most of a build of the test programs linking them, each with the
# whole engine and its debug information; mold does the same in a fraction of the time.
find_program(QUON_MOLD mold)
if(QUON_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# quon_library(NAME SOURCES... [DEPENDS libs...]): a static library of one folder.
function(quon_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QUON_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# quon_program(NAME SOURCES... [DEPENDS libs...]): one of the shipped programs.
function(quon_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QUON_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
endfunction()
