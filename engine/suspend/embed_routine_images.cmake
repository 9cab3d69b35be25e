# Turns the routines' flat images into suspend_images.cpp.
# -DOUTPUT=<file> -DSNAPSHOT=<bin> -DRESTORE=<bin> -DWINDOW_SIZE=<bytes>
# Optional -DHEADER=<include> -DNAMESPACE=<name>: where the declarations are
# (another pair of images, such as a benchmark's reference, lives apart).
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED HEADER)
  set(HEADER engine/suspend/suspend_images.h)
endif()
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE ambervale::suspend)
endif()
function(image_array symbol binary out_var)
  file(SIZE ${binary} length)
  if(length EQUAL 0)
    message(FATAL_ERROR "${binary} is empty")
  endif()
  if(length GREATER WINDOW_SIZE)
    message(FATAL_ERROR "${binary} is ${length} bytes, more than its ${WINDOW_SIZE}-byte window")
  endif()
  file(READ ${binary} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # 16 bytes a line.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  set(${out_var}
      "alignas(4) const u8 k${symbol}Image[] = {\n    ${bytes}\n};\nconst u32 k${symbol}Length = ${length};\n"
      PARENT_SCOPE)
endfunction()

image_array(SnapshotRoutine ${SNAPSHOT} snapshot)
image_array(RestoreRoutine ${RESTORE} restore)
file(WRITE ${OUTPUT}
  "// Generated from the cross-compiled suspend-time routines; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\n\n${snapshot}\n${restore}\n}  // namespace ${NAMESPACE}\n")
