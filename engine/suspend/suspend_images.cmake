# The suspend-time routines, built in every build with Debian's mipsel cross
# compiler as flat images for their window at 0x040e0000, and the engine's
# library that carries them as data (suspend_images). The same body sources
# are also built natively (suspend_routine_bodies) so that host tests can run
# the image logic over buffers of their own.

include(${CMAKE_CURRENT_LIST_DIR}/routine_image.cmake)

# The snapshot's compressor runs its bulk in hand-scheduled machine code.
ambervale_routine_image(snapshot_routine ENTRY SnapshotRoutine DEFINES -DAMBERVALE_COMPRESS_BULK=1 SOURCES
  ${AMBERVALE_SUSPEND_DIR}/snapshot_entry.S ${AMBERVALE_SUSPEND_DIR}/snapshot_main.cpp ${AMBERVALE_SUSPEND_DIR}/snapshot_image.cpp
  ${AMBERVALE_SUSPEND_DIR}/block_codec_compress.cpp ${AMBERVALE_SUSPEND_DIR}/block_codec_compress_bulk.S)
ambervale_routine_image(restore_routine ENTRY RestoreRoutine SOURCES
  ${AMBERVALE_SUSPEND_DIR}/restore_entry.S ${AMBERVALE_SUSPEND_DIR}/cache_walks.S ${AMBERVALE_SUSPEND_DIR}/restore_main.cpp
  ${AMBERVALE_SUSPEND_DIR}/restore_image.cpp ${AMBERVALE_SUSPEND_DIR}/block_codec_expand.cpp)

set(images_source ${CMAKE_CURRENT_BINARY_DIR}/suspend_images.cpp)
add_custom_command(OUTPUT ${images_source}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${images_source} -DSNAPSHOT=${snapshot_routine_IMAGE}
          -DRESTORE=${restore_routine_IMAGE} -DWINDOW_SIZE=${AMBERVALE_ROUTINE_WINDOW_SIZE}
          -P ${AMBERVALE_SUSPEND_DIR}/embed_routine_images.cmake
  DEPENDS ${snapshot_routine_IMAGE} ${restore_routine_IMAGE} ${AMBERVALE_SUSPEND_DIR}/embed_routine_images.cmake
  COMMENT "Embedding the suspend-time routines"
  VERBATIM)
# The console build compiles the generated source into each engine module
# itself (console/modules); the host build makes it a library, and its tests
# find the same source here to build the engine's PRX as the console does.
set(AMBERVALE_SUSPEND_IMAGES_SOURCE ${images_source})
set_property(GLOBAL PROPERTY AMBERVALE_SUSPEND_IMAGES_SOURCE ${images_source})
if(NOT CMAKE_CROSSCOMPILING)
  ambervale_module_library(suspend_images STANDALONE SOURCES ${images_source})

  # The routine bodies, natively: host tests run them over their own buffers.
  ambervale_module_library(suspend_routine_bodies STANDALONE
    SOURCES ${AMBERVALE_SUSPEND_DIR}/snapshot_image.cpp ${AMBERVALE_SUSPEND_DIR}/restore_image.cpp
    LIBS block_codec)
endif()
