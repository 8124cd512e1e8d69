# Fonts embedded into the executable: Inter (variable font for the checks, static weights for
# rasterising) and DejaVu Sans from the system's font packages, the Lucide icon font from its
# npm package (fetched once into the build tree). Nothing is committed to the repository.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TARLUMEN_INTER_DIR /usr/share/fonts/opentype/inter)
set(TARLUMEN_FONT_FILES
    inter_variable=/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf
    inter_regular=${TARLUMEN_INTER_DIR}/Inter-Regular.otf
    inter_medium=${TARLUMEN_INTER_DIR}/Inter-Medium.otf
    inter_semibold=${TARLUMEN_INTER_DIR}/Inter-SemiBold.otf
    inter_bold=${TARLUMEN_INTER_DIR}/Inter-Bold.otf
    dejavu_sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)

set(TARLUMEN_LUCIDE_VERSION 1.94.0)
set(TARLUMEN_LUCIDE_SHA256 672c7f49000d124e71ed337d5265d1ce9e3746f943ce9acd5c40c875ce0b1d78)
set(TARLUMEN_LUCIDE_DIR ${CMAKE_BINARY_DIR}/_deps/lucide-static-${TARLUMEN_LUCIDE_VERSION})
set(TARLUMEN_LUCIDE_TTF ${TARLUMEN_LUCIDE_DIR}/package/font/lucide.ttf)
if(NOT EXISTS ${TARLUMEN_LUCIDE_TTF})
  find_program(TARLUMEN_NPM npm REQUIRED)
  file(MAKE_DIRECTORY ${TARLUMEN_LUCIDE_DIR})
  execute_process(
    COMMAND ${TARLUMEN_NPM} pack --silent lucide-static@${TARLUMEN_LUCIDE_VERSION}
    WORKING_DIRECTORY ${TARLUMEN_LUCIDE_DIR}
    RESULT_VARIABLE npm_result)
  set(lucide_tgz ${TARLUMEN_LUCIDE_DIR}/lucide-static-${TARLUMEN_LUCIDE_VERSION}.tgz)
  if(NOT npm_result EQUAL 0 OR NOT EXISTS ${lucide_tgz})
    message(FATAL_ERROR "could not fetch lucide-static@${TARLUMEN_LUCIDE_VERSION} with npm")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${lucide_tgz} DESTINATION ${TARLUMEN_LUCIDE_DIR} PATTERNS package/font/lucide.ttf)
  file(REMOVE ${lucide_tgz})
endif()
file(SHA256 ${TARLUMEN_LUCIDE_TTF} lucide_sha)
if(NOT lucide_sha STREQUAL TARLUMEN_LUCIDE_SHA256)
  file(REMOVE ${TARLUMEN_LUCIDE_TTF})
  message(FATAL_ERROR "lucide.ttf has an unexpected checksum ${lucide_sha}")
endif()
list(APPEND TARLUMEN_FONT_FILES lucide=${TARLUMEN_LUCIDE_TTF})

set(font_paths)
foreach(entry ${TARLUMEN_FONT_FILES})
  string(REGEX REPLACE "^[^=]*=" "" path ${entry})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "font file ${path} is missing (run scripts/deps)")
  endif()
  list(APPEND font_paths ${path})
endforeach()

set(TARLUMEN_FONTS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_fonts.cpp)
add_custom_command(
  OUTPUT ${TARLUMEN_FONTS_CPP}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/embed_fonts.py ${TARLUMEN_FONTS_CPP} ${TARLUMEN_FONT_FILES}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/embed_fonts.py ${font_paths}
  COMMENT "Embedding the fonts"
  VERBATIM)
# The generated array file is large and needs no optimiser or warnings.
set_source_files_properties(${TARLUMEN_FONTS_CPP} PROPERTIES COMPILE_OPTIONS "-O0;-g0")
target_sources(tarlumen_app PRIVATE ${TARLUMEN_FONTS_CPP})
