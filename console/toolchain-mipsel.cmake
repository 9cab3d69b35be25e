# Cross build of the plug-in modules with Debian's mipsel-linux-gnu toolchain.
# The host tools this build runs (table generator, packer, checker) are built
# with the host compiler by console/CMakeLists.txt.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_ASM_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_OBJCOPY mipsel-linux-gnu-objcopy CACHE FILEPATH "")
set(CMAKE_OBJDUMP mipsel-linux-gnu-objdump CACHE FILEPATH "")

# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

include(${CMAKE_CURRENT_LIST_DIR}/console_flags.cmake)
list(JOIN AMBERVALE_CONSOLE_COMPILE_FLAGS " " _console_flags)
list(JOIN AMBERVALE_CONSOLE_CXX_FLAGS " " _console_cxx_flags)
set(CMAKE_C_FLAGS_INIT "${_console_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_console_flags} ${_console_cxx_flags}")
set(CMAKE_ASM_FLAGS_INIT "${_console_flags}")
# Optimisation is not the build type's: console/CMakeLists.txt sets it, so
# that every module is built as the tests build the test module.

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
