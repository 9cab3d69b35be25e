# The steps that turn compiled console objects into a PRX, shared by the cross
# build (console preset) and the host build's tests:
#
#   objects --prx_tables--> tables.S --cc--> tables.o --ld -q--> module.elf
#           --prx_pack--> module.prx --prx_check--> module.check.txt
#
# The caller sets:
#   AMBERVALE_CONSOLE_CXX          the cross compiler driver (assembles, links)
#   AMBERVALE_PRX_TABLES/_PACK/_CHECK   the host tools (paths or $<TARGET_FILE:...>)
#   AMBERVALE_PRX_TOOL_DEPENDS     what the tool steps depend on (files or targets)
include(${CMAKE_CURRENT_LIST_DIR}/console_flags.cmake)

# Compiles sources for the console with custom commands, for builds whose own
# compiler is the host's. Object paths go to OUT_VAR.
function(ambervale_console_compile out_var)
  cmake_parse_arguments(ARG "" "WORK_DIR" "SOURCES;FLAGS" ${ARGN})
  set(objects)
  foreach(source ${ARG_SOURCES})
    get_filename_component(source ${source} ABSOLUTE)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER ${relative} stem)
    set(object ${ARG_WORK_DIR}/${stem}.o)
    set(language_flags)
    if(source MATCHES "\\.(cpp|cc)$")
      set(language_flags -std=c++20 ${AMBERVALE_CONSOLE_CXX_FLAGS} ${AMBERVALE_WARNINGS})
    endif()
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${AMBERVALE_CONSOLE_CXX} ${AMBERVALE_CONSOLE_COMPILE_FLAGS}
              ${AMBERVALE_CONSOLE_OPTIMIZE_FLAGS} ${language_flags} ${ARG_FLAGS}
              -I${PROJECT_SOURCE_DIR} -I${AMBERVALE_GENERATED_INCLUDE_DIR} -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Cross-compiling ${relative}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

# Writes and assembles a module's loader tables. LIBRARY_EXPORTS holds
# NAME:VERSION:ATTRIBUTE tokens, each followed by its SYMBOL=NID functions;
# ENTRY_POINTS holds module_start=SYMBOL and the like. A SYMBOL is a C symbol
# or a qualified C++ function name. OUT_VAR gets the link inputs: the tables'
# object and the script that names the entry.
function(ambervale_prx_tables out_var)
  cmake_parse_arguments(ARG "" "MODULE_NAME;VERSION;ATTRIBUTE;WORK_DIR;STEM"
                        "OBJECTS;DEPENDS;LIBRARY_EXPORTS;ENTRY_POINTS" ${ARGN})
  set(exports)
  foreach(entry ${ARG_ENTRY_POINTS})
    list(APPEND exports --entry ${entry})
  endforeach()
  foreach(token ${ARG_LIBRARY_EXPORTS})
    if(token MATCHES "=")
      list(APPEND exports ${token})
    else()
      list(APPEND exports --library ${token})
    endif()
  endforeach()
  set(source ${ARG_WORK_DIR}/${ARG_STEM}_tables.S)
  set(object ${ARG_WORK_DIR}/${ARG_STEM}_tables.o)
  set(script ${ARG_WORK_DIR}/${ARG_STEM}_entry.ld)
  add_custom_command(
    OUTPUT ${source} ${script}
    COMMAND ${AMBERVALE_PRX_TABLES} --output ${source} --link-script ${script}
            --module-name ${ARG_MODULE_NAME}
            --version ${ARG_VERSION} --attribute ${ARG_ATTRIBUTE} ${exports}
            --objects ${ARG_OBJECTS}
    DEPENDS ${ARG_OBJECTS} ${ARG_DEPENDS} ${AMBERVALE_PRX_TOOL_DEPENDS}
    COMMENT "Writing the loader tables of ${ARG_MODULE_NAME}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${AMBERVALE_CONSOLE_CXX} ${AMBERVALE_CONSOLE_COMPILE_FLAGS} -c ${source} -o ${object}
    DEPENDS ${source}
    VERBATIM)
  set(${out_var} ${object} ${script} PARENT_SCOPE)
endfunction()

# Links objects into one image at BASE (default 0) with the relocations kept.
function(ambervale_prx_link elf)
  cmake_parse_arguments(ARG "" "BASE" "OBJECTS;DEPENDS" ${ARGN})
  set(base_flags)
  if(ARG_BASE)
    set(base_flags -Wl,-Ttext=${ARG_BASE})
  endif()
  add_custom_command(
    OUTPUT ${elf}
    COMMAND ${AMBERVALE_CONSOLE_CXX} ${AMBERVALE_CONSOLE_COMPILE_FLAGS}
            ${AMBERVALE_CONSOLE_LINK_FLAGS} -Wl,-T,${AMBERVALE_CONSOLE_LINKER_SCRIPT}
            ${base_flags} -Wl,-Map=${elf}.map ${ARG_OBJECTS} -o ${elf}
    DEPENDS ${ARG_OBJECTS} ${ARG_DEPENDS} ${AMBERVALE_CONSOLE_LINKER_SCRIPT}
    COMMENT "Linking ${elf}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
endfunction()

# Packs a linked module and checks the result. The report is written only
# when the check passes; whatever ships should depend on it.
function(ambervale_prx_pack elf prx report)
  add_custom_command(
    OUTPUT ${prx}
    COMMAND ${AMBERVALE_PRX_PACK} ${elf} ${prx}
    DEPENDS ${elf} ${AMBERVALE_PRX_TOOL_DEPENDS}
    COMMENT "Packing ${prx}"
    VERBATIM)
  add_custom_command(
    OUTPUT ${report}
    COMMAND ${AMBERVALE_PRX_CHECK} --report ${report} ${prx}
    DEPENDS ${prx} ${AMBERVALE_PRX_TOOL_DEPENDS}
    COMMENT "Checking ${prx}"
    VERBATIM)
endfunction()

# A whole module from sources, with custom commands, for builds whose own
# compiler is the host's (the host build's tests): compiled into WORK_DIR with
# DEFINITIONS, joined by OBJECTS compiled elsewhere, given its tables, linked
# at 0 and at each of BASES (<stem>_<base>.elf), packed and checked. Takes the
# same MODULE_NAME ... LIBRARY_EXPORTS words as ambervale_console_module.
# <stem>_FILES gets every file made, for a target to depend on.
function(ambervale_prx_from_sources stem)
  cmake_parse_arguments(ARG "" "WORK_DIR;MODULE_NAME;VERSION;ATTRIBUTE"
                        "SOURCES;OBJECTS;DEFINITIONS;BASES;ENTRY_POINTS;LIBRARY_EXPORTS" ${ARGN})
  file(MAKE_DIRECTORY ${ARG_WORK_DIR})
  set(flags)
  foreach(definition ${ARG_DEFINITIONS})
    list(APPEND flags -D${definition})
  endforeach()
  ambervale_console_compile(objects WORK_DIR ${ARG_WORK_DIR} SOURCES ${ARG_SOURCES} FLAGS ${flags})
  list(APPEND objects ${ARG_OBJECTS})
  ambervale_prx_tables(tables MODULE_NAME ${ARG_MODULE_NAME} VERSION ${ARG_VERSION}
                       ATTRIBUTE ${ARG_ATTRIBUTE} WORK_DIR ${ARG_WORK_DIR} STEM ${stem}
                       OBJECTS ${objects} ENTRY_POINTS ${ARG_ENTRY_POINTS}
                       LIBRARY_EXPORTS ${ARG_LIBRARY_EXPORTS})
  set(work ${ARG_WORK_DIR}/${stem})
  ambervale_prx_link(${work}.elf OBJECTS ${objects} ${tables})
  set(files ${work}.elf ${work}.prx ${work}.check.txt)
  foreach(base ${ARG_BASES})
    ambervale_prx_link(${work}_${base}.elf BASE ${base} OBJECTS ${objects} ${tables})
    list(APPEND files ${work}_${base}.elf)
  endforeach()
  ambervale_prx_pack(${work}.elf ${work}.prx ${work}.check.txt)
  set(${stem}_FILES ${files} PARENT_SCOPE)
endfunction()
