# What each shipped module is made of and what it exports: read by the console
# build (console/modules/CMakeLists.txt), which packs them into dist/, and by
# the host build's tests (tests/console/deliverables), which pack the same
# recipe with the tools under test. Paths are absolute; AMBERVALE_ROOT is the
# source tree.
get_filename_component(AMBERVALE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
# The modules' info carries MAJOR.MINOR of the file VERSION.
include(${AMBERVALE_ROOT}/cmake/ReleaseVersion.cmake)

# The engine: everything in engine/ but the host stand-ins (engine/host) and
# the one file the two builds compile differently; engine/console holds the
# hand-written hook entries; stick/ and the block codec check a state file
# before a load. The suspend-time routines come in as generated source
# (engine/suspend/suspend_images.cmake).
file(GLOB AMBERVALE_ENGINE_SOURCES CONFIGURE_DEPENDS
     ${AMBERVALE_ROOT}/engine/*.cpp ${AMBERVALE_ROOT}/stick/*.cpp ${AMBERVALE_ROOT}/engine/console/*.cpp
     ${AMBERVALE_ROOT}/engine/console/*.S ${AMBERVALE_ROOT}/engine/suspend/block_codec*.cpp)
set(AMBERVALE_ENGINE_GAME_ID_SOURCE ${AMBERVALE_ROOT}/engine/derive_game_id.cpp)
list(REMOVE_ITEM AMBERVALE_ENGINE_SOURCES ${AMBERVALE_ENGINE_GAME_ID_SOURCE})
# ambervale_umdid reads a disc game's identifier from disc0:/UMD_DATA.BIN.
set(AMBERVALE_UMDID_DEFINITIONS AMBERVALE_GAME_ID_FROM_UMD_DATA)
set(AMBERVALE_ENGINE_MODULE
  MODULE_NAME Ambervale VERSION ${AMBERVALE_MODULE_VERSION} ATTRIBUTE 0x1007
  ENTRY_POINTS module_start=ambervale::module_start
               module_reboot_before=ambervale::module_reboot_before
  LIBRARY_EXPORTS PspLsLibrary:0x0000:0x0001
                  ambervale::pspLsSaveState=0xC118AA99
                  ambervale::pspLsLoadState=0xE34921F7
                  ambervale::pspLsPeekButtons=0x743B4BE7
                  ambervale::pspLsGetLastResult=0xAF4B9A0E)

# The menu: its four parts, without the model's stand-in (menu/core/host), and
# the console's answers in place of the firmware's user-mode bridge; the
# listing applies stick/'s header checks to every state file.
file(GLOB AMBERVALE_MENU_SOURCES CONFIGURE_DEPENDS
     ${AMBERVALE_ROOT}/menu/core/*.cpp ${AMBERVALE_ROOT}/menu/ui/*.cpp
     ${AMBERVALE_ROOT}/menu/config/*.cpp ${AMBERVALE_ROOT}/menu/shots/*.cpp
     ${AMBERVALE_ROOT}/platform/console/*.cpp
     ${AMBERVALE_ROOT}/stick/state_checksum.cpp ${AMBERVALE_ROOT}/stick/state_image_check.cpp
     ${AMBERVALE_ROOT}/engine/suspend/block_codec_expand.cpp)
set(AMBERVALE_MENU_MODULE
  MODULE_NAME PspVelmoraGlintMod VERSION ${AMBERVALE_MODULE_VERSION} ATTRIBUTE 0x1007
  ENTRY_POINTS module_start=velmora::module_start)

# The settings file the menu writes when it finds none, shipped beside it.
set(AMBERVALE_SETTINGS_FILE_NAME velmora_glint_mod.ini)
set(AMBERVALE_SETTINGS_FILE_SOURCE ${CMAKE_CURRENT_LIST_DIR}/default_settings_file.cpp)
set(AMBERVALE_SETTINGS_FILE_SECTION .velmora.settings_file)

# Writes OUTPUT from the compiled default_settings_file.cpp: the section that
# holds the menu's own default text, byte for byte (objcopy keeps no padding:
# the section is a char array of alignment 1).
function(ambervale_settings_file output)
  cmake_parse_arguments(ARG "" "OBJCOPY" "OBJECT;DEPENDS" ${ARGN})
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND ${ARG_OBJCOPY} -O binary --only-section=${AMBERVALE_SETTINGS_FILE_SECTION}
            ${ARG_OBJECT} ${output}
    DEPENDS ${ARG_DEPENDS}
    COMMENT "Writing the default ${AMBERVALE_SETTINGS_FILE_NAME}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
endfunction()
