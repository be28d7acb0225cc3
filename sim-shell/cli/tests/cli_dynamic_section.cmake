# Fails when kelvari-cli's dynamic section names a library of the desktop program: the
# WebGPU implementation, SDL, librsvg (with cairo) or D-Bus. The tool works on board files
# only and must run where none of them is installed.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} -d ${KELVARI_CLI} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf -d ${KELVARI_CLI} failed with status ${status}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "no NEEDED entries found in:\n${dynamic}")
endif()
foreach(entry IN LISTS needed)
  if(entry MATCHES "webgpu|SDL|rsvg|cairo|dbus|freetype|fontconfig|EGL|GL")
    message(FATAL_ERROR "kelvari-cli needs a desktop library: ${entry}\nAll entries:\n${needed}")
  endif()
endforeach()
message(STATUS "kelvari-cli needs only:\n${needed}")
