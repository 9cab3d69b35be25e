# The release's version, from the one VERSION file at the top of the source
# tree (MAJOR.MINOR.PATCH):
#   AMBERVALE_VERSION                the whole text, for players and tools
#   AMBERVALE_MODULE_VERSION         MAJOR.MINOR, all a module's info holds
#   AMBERVALE_GENERATED_INCLUDE_DIR  holds release_version.h, which gives
#                                    AMBERVALE_VERSION_TEXT to the code
# Editing VERSION re-runs the configuration.
include_guard(GLOBAL)
get_filename_component(_ambervale_version_file ${CMAKE_CURRENT_LIST_DIR}/../VERSION ABSOLUTE)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ambervale_version_file})
file(STRINGS ${_ambervale_version_file} _ambervale_version_lines LIMIT_COUNT 1)
if(NOT _ambervale_version_lines MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "${_ambervale_version_file}: '${_ambervale_version_lines}' is not MAJOR.MINOR.PATCH")
endif()
if(CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255)
  message(FATAL_ERROR "${_ambervale_version_file}: a module's info holds MAJOR and MINOR up to 255")
endif()
set(AMBERVALE_VERSION ${_ambervale_version_lines})
set(AMBERVALE_MODULE_VERSION ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
set(AMBERVALE_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${AMBERVALE_GENERATED_INCLUDE_DIR}/release_version.h CONTENT
"// Made by cmake/ReleaseVersion.cmake from the file VERSION; do not edit.
#pragma once
#define AMBERVALE_VERSION_TEXT \"@AMBERVALE_VERSION@\"
" @ONLY)
