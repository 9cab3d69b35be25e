# Shared build rules. Every target goes through one of these functions so that
# warnings, sanitizers and the module-code restrictions are applied in one place.

set(AMBERVALE_WARNINGS
  -Wall -Wextra -Werror -Wshadow -Wcast-align -Wnon-virtual-dtor -Wold-style-cast
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  -Wmissing-declarations -Wundef)

function(ambervale_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${AMBERVALE_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Werror>)
  if(AMBERVALE_FUZZ)
    # Every library a fuzzer links is instrumented for coverage too.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(AMBERVALE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Code that runs on the console as part of a plug-in module: no exceptions, no
# RTTI, no heap. On the host it is built against the console model. STANDALONE
# code (the block codec) needs no console services at all, only platform/types.h.
function(ambervale_module_library name)
  cmake_parse_arguments(ARG "STANDALONE" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  ambervale_target_defaults(${name})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  if(ARG_STANDALONE)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    target_link_libraries(${name} PUBLIC platform ${ARG_LIBS})
  endif()
endfunction()

# Host-only code (the console model, host tools' libraries).
function(ambervale_host_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  ambervale_target_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

function(ambervale_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ambervale_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# One GoogleTest executable; every test in it is registered with CTest.
function(ambervale_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ambervale_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

function(ambervale_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ambervale_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

# A libFuzzer target; only built in the fuzz preset (clang). Its seeds (a
# folder of small hand-made inputs), dictionary and extra libFuzzer options
# (one -flag=value a line) are found beside its source unless given:
# seeds/<name>/ or seeds/, <name>.dict, <name>.options. BUILT_SEEDS adds a
# folder the build fills (inputs too large to commit, made from the build's
# own files). `make fuzz` hands them to every run (fuzzers.txt lists them,
# scripts/run-fuzzers.sh reads it).
function(ambervale_fuzzer name)
  cmake_parse_arguments(ARG "" "SEEDS;DICTIONARY;OPTIONS;BUILT_SEEDS" "SOURCES;LIBS" ${ARGN})
  if(NOT AMBERVALE_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  ambervale_target_defaults(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set(here ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT ARG_SEEDS)
    foreach(candidate ${here}/seeds/${name} ${here}/seeds)
      if(NOT ARG_SEEDS AND IS_DIRECTORY ${candidate})
        set(ARG_SEEDS ${candidate})
      endif()
    endforeach()
  endif()
  if(NOT ARG_DICTIONARY AND EXISTS ${here}/${name}.dict)
    set(ARG_DICTIONARY ${here}/${name}.dict)
  endif()
  if(NOT ARG_OPTIONS AND EXISTS ${here}/${name}.options)
    set(ARG_OPTIONS ${here}/${name}.options)
  endif()
  if(ARG_BUILT_SEEDS)
    set(ARG_SEEDS ${ARG_SEEDS} ${ARG_BUILT_SEEDS})
    string(REPLACE ";" ":" ARG_SEEDS "${ARG_SEEDS}")
  endif()
  foreach(kind SEEDS DICTIONARY OPTIONS)
    if(NOT ARG_${kind})
      set(ARG_${kind} -)
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY AMBERVALE_FUZZERS ${name})
  set_property(GLOBAL APPEND PROPERTY AMBERVALE_FUZZER_LINES
               "${name}\t$<TARGET_FILE:${name}>\t${ARG_SEEDS}\t${ARG_DICTIONARY}\t${ARG_OPTIONS}")
endfunction()
