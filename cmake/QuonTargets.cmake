# Warnings, sanitizers and the helpers every folder uses to declare its targets.

set(QUON_WARNINGS -Wall -Wextra -Werror)

if(QUON_SANITIZE)
  set(QUON_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)
  add_compile_options(${QUON_SANITIZER_FLAGS})
  add_link_options(${QUON_SANITIZER_FLAGS})
endif()

if(QUON_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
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
