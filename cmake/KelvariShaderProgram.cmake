# Run as a script: writes PREAMBLE followed by PROGRAM into OUTPUT, the WGSL text that is
# compiled in. Every shader program shares the one preamble.
foreach(required PREAMBLE PROGRAM OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "KelvariShaderProgram: ${required} is not set")
  endif()
endforeach()
file(READ "${PREAMBLE}" preamble)
file(READ "${PROGRAM}" program)
set(text "${preamble}\n${program}")
# Written only when it changed, so an untouched program is not embedded again.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
