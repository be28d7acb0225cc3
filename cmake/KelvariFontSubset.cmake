# Fonts cut down at build time to the characters the program draws:
#
#   kelvari_subset_font(FONT <font file> CODEPOINTS <list file> OUTPUT <ttf>)
#
# runs cmake/subset_font.py, the font subsetter of fontTools, whenever the font, the list
# or the script changes. The output is TrueType with exactly the listed codepoints, and
# the build stops when the font lacks one of them.
#
# fontTools and brotli (for WOFF2 input) come from Debian's python3-fonttools and
# python3-brotli, which scripts/setup.sh installs. KELVARI_FONTTOOLS_PYTHON names the
# interpreter that runs the subsetter; by default the first of /usr/bin/python3 (where
# Debian's modules live, whatever python3 comes first on PATH) and python3 on PATH that
# can import both.

function(_kelvari_python_has_fonttools python result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT python OR NOT EXISTS "${python}")
    return()
  endif()
  execute_process(COMMAND "${python}" -c "import fontTools.subset, brotli"
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  if(status EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(KELVARI_FONTTOOLS_PYTHON "" CACHE FILEPATH "Python 3 interpreter that can import fontTools and brotli")
_kelvari_python_has_fonttools("${KELVARI_FONTTOOLS_PYTHON}" kelvari_fonttools_ok)
if(NOT kelvari_fonttools_ok)
  if(KELVARI_FONTTOOLS_PYTHON)
    message(FATAL_ERROR
      "KELVARI_FONTTOOLS_PYTHON (${KELVARI_FONTTOOLS_PYTHON}) cannot import fontTools and brotli. "
      "Run scripts/setup.sh, or point KELVARI_FONTTOOLS_PYTHON at an interpreter that can.")
  endif()
  find_program(kelvari_path_python3 NAMES python3 NO_CACHE)
  foreach(candidate IN ITEMS /usr/bin/python3 "${kelvari_path_python3}")
    _kelvari_python_has_fonttools("${candidate}" kelvari_fonttools_ok)
    if(kelvari_fonttools_ok)
      set(KELVARI_FONTTOOLS_PYTHON "${candidate}" CACHE FILEPATH
          "Python 3 interpreter that can import fontTools and brotli" FORCE)
      break()
    endif()
  endforeach()
  if(NOT kelvari_fonttools_ok)
    message(FATAL_ERROR
      "No Python 3 interpreter can import fontTools and brotli, needed to subset the icon fonts. "
      "Run scripts/setup.sh to install python3-fonttools and python3-brotli, or set KELVARI_FONTTOOLS_PYTHON.")
  endif()
endif()

function(kelvari_subset_font)
  cmake_parse_arguments(ARG "" "FONT;CODEPOINTS;OUTPUT" "" ${ARGN})
  foreach(required FONT CODEPOINTS OUTPUT)
    if(NOT ARG_${required})
      message(FATAL_ERROR "kelvari_subset_font: ${required} is required")
    endif()
  endforeach()
  set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/subset_font.py")
  get_filename_component(font_name "${ARG_FONT}" NAME)
  add_custom_command(
    OUTPUT "${ARG_OUTPUT}"
    COMMAND "${KELVARI_FONTTOOLS_PYTHON}" "${script}" "${ARG_FONT}" "${ARG_CODEPOINTS}" "${ARG_OUTPUT}"
    DEPENDS "${ARG_FONT}" "${ARG_CODEPOINTS}" "${script}"
    COMMENT "Subsetting ${font_name} to the glyphs the program draws"
    VERBATIM)
endfunction()
