# How a suspend-time routine becomes a flat image for its window at
# 0x040e0000: cross-compiled with the console build's flags, linked alone with
# the routine linker script and checked (check_routine_image.cmake). Included
# by every directory that builds such images; defines ambervale_routine_image.
find_program(AMBERVALE_MIPSEL_GCC mipsel-linux-gnu-gcc REQUIRED)
find_program(AMBERVALE_MIPSEL_CXX mipsel-linux-gnu-g++ REQUIRED)
find_program(AMBERVALE_MIPSEL_OBJCOPY mipsel-linux-gnu-objcopy REQUIRED)
find_program(AMBERVALE_MIPSEL_OBJDUMP mipsel-linux-gnu-objdump REQUIRED)
# The console build's one list of flags: the images are compiled as the
# modules are.
include(${PROJECT_SOURCE_DIR}/console/console_flags.cmake)

set(AMBERVALE_SUSPEND_DIR ${CMAKE_CURRENT_LIST_DIR})
# The routine window's size for the build checks, from the header that gives
# it to the code and the linker script.
file(STRINGS ${AMBERVALE_SUSPEND_DIR}/routine_window.h window_size_line
     REGEX "^#define ROUTINE_WINDOW_SIZE ")
string(REGEX REPLACE "^#define ROUTINE_WINDOW_SIZE +" "" window_size "${window_size_line}")
math(EXPR AMBERVALE_ROUTINE_WINDOW_SIZE "${window_size}")

# No library of the toolchain is linked, the image is absolute (no PIE), and
# every section the linker script does not place is an error.
set(AMBERVALE_ROUTINE_LINK_FLAGS
  -nostdlib -nostartfiles -nodefaultlibs -static -no-pie
  -Wl,--gc-sections -Wl,-N -Wl,--build-id=none -Wl,--no-warn-rwx-segments
  -Wl,--orphan-handling=error)

# Cross-compiles SOURCES (.cpp and .S) with DEFINES (-D...) and links them
# into <name>.bin, with ENTRY as the window's first word. Sets <name>_IMAGE to
# the flat image.
function(ambervale_routine_image name)
  cmake_parse_arguments(ARG "" "ENTRY" "SOURCES;DEFINES" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  file(MAKE_DIRECTORY ${dir})
  set(objects)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(base ${source} NAME)
    set(object ${dir}/${base}.o)
    if(source MATCHES "\\.S$")
      set(compiler ${AMBERVALE_MIPSEL_GCC})
      set(language_flags)
    else()
      set(compiler ${AMBERVALE_MIPSEL_CXX})
      set(language_flags -std=c++20 ${AMBERVALE_CONSOLE_CXX_FLAGS} ${AMBERVALE_WARNINGS})
    endif()
    add_custom_command(OUTPUT ${object}
      COMMAND ${compiler} ${AMBERVALE_CONSOLE_COMPILE_FLAGS} ${AMBERVALE_CONSOLE_OPTIMIZE_FLAGS}
              ${language_flags} ${ARG_DEFINES} -I${PROJECT_SOURCE_DIR} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Cross-compiling ${base} for the ${name}"
      VERBATIM COMMAND_EXPAND_LISTS)
    list(APPEND objects ${object})
  endforeach()

  set(script ${dir}/${name}.ld)
  add_custom_command(OUTPUT ${script}
    COMMAND ${AMBERVALE_MIPSEL_GCC} -E -P -undef -x c -DROUTINE_ENTRY=${ARG_ENTRY}
            -I${PROJECT_SOURCE_DIR} ${AMBERVALE_SUSPEND_DIR}/routine.ld -o ${script}
    DEPENDS ${AMBERVALE_SUSPEND_DIR}/routine.ld ${AMBERVALE_SUSPEND_DIR}/routine_window.h
    COMMENT "Linker script of the ${name}"
    VERBATIM)

  set(elf ${dir}/${name}.elf)
  set(image ${dir}/${name}.bin)
  add_custom_command(OUTPUT ${elf}
    COMMAND ${AMBERVALE_MIPSEL_GCC} ${AMBERVALE_CONSOLE_COMPILE_FLAGS} ${AMBERVALE_ROUTINE_LINK_FLAGS}
            -Wl,-T,${script} -Wl,-Map,${dir}/${name}.map ${objects} -o ${elf}
    DEPENDS ${objects} ${script}
    COMMENT "Linking the ${name} for its window"
    VERBATIM COMMAND_EXPAND_LISTS)
  add_custom_command(OUTPUT ${image}
    COMMAND ${AMBERVALE_MIPSEL_OBJCOPY} -O binary ${elf} ${image}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${AMBERVALE_MIPSEL_OBJDUMP} -DELF=${elf} -DBIN=${image}
            -DWINDOW_SIZE=${AMBERVALE_ROUTINE_WINDOW_SIZE} -P ${AMBERVALE_SUSPEND_DIR}/check_routine_image.cmake
    DEPENDS ${elf} ${AMBERVALE_SUSPEND_DIR}/check_routine_image.cmake
    COMMENT "Flat image of the ${name}, checked"
    VERBATIM)
  set(${name}_IMAGE ${image} PARENT_SCOPE)
endfunction()

