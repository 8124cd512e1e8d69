# UI text table: texts.tsv (both languages in one file) becomes constant arrays at build time.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TARLUMEN_TEXTS_TSV ${CMAKE_CURRENT_LIST_DIR}/texts.tsv)
set(TARLUMEN_TEXTS_INC ${CMAKE_CURRENT_BINARY_DIR}/generated/tarlumen/app/texts_table.inc)
set(TARLUMEN_TEXT_IDS ${CMAKE_CURRENT_BINARY_DIR}/generated/tarlumen/app/text_ids.hpp)
add_custom_command(
  OUTPUT ${TARLUMEN_TEXTS_INC} ${TARLUMEN_TEXT_IDS}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/gen_texts.py ${TARLUMEN_TEXTS_TSV} ${TARLUMEN_TEXTS_INC}
          ${TARLUMEN_TEXT_IDS}
  DEPENDS ${TARLUMEN_TEXTS_TSV} ${CMAKE_CURRENT_LIST_DIR}/gen_texts.py
  COMMENT "Generating the UI text table"
  VERBATIM)
target_sources(tarlumen_app PRIVATE ${TARLUMEN_TEXTS_INC} ${TARLUMEN_TEXT_IDS})
