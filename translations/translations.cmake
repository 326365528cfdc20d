# The program's catalogs: translations/kelvr8_<lang>.ts in the tree, turned
# into .qm files by lrelease at build time, embedded in kelvr8launch (so the
# program never runs without them) and installed beside it for packagers.
# `cmake --build build --target update_translations` runs lupdate over the
# sources and refreshes every .ts file; TRANSLATING says more.
# Included from app/CMakeLists.txt, where kelvr8launch is made.
find_package(Qt6 6.4 REQUIRED COMPONENTS LinguistTools)

file(GLOB KELVR8_TS_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/kelvr8_*.ts)
file(GLOB_RECURSE KELVR8_TRANSLATED_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h
     ${PROJECT_SOURCE_DIR}/forms/*.cpp ${PROJECT_SOURCE_DIR}/forms/*.h
     ${PROJECT_SOURCE_DIR}/core/*.cpp ${PROJECT_SOURCE_DIR}/core/*.h)

# Without line numbers, so that an edit elsewhere in a file does not touch
# every catalog.
qt6_add_lupdate(kelvr8launch TS_FILES ${KELVR8_TS_FILES} SOURCES ${KELVR8_TRANSLATED_SOURCES}
                OPTIONS -no-obsolete -locations none -tr-function-alias translate+=cliTranslate)
qt6_add_lrelease(kelvr8launch TS_FILES ${KELVR8_TS_FILES} QM_FILES_OUTPUT_VARIABLE KELVR8_QM_FILES
                 OPTIONS -silent)
# Format 1 keeps no file times: the catalogs are made at build time, and a
# time in the program would make two builds of one commit differ.
qt6_add_resources(kelvr8launch kelvr8translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}
                  FILES ${KELVR8_QM_FILES} OPTIONS --format-version 1)

include(GNUInstallDirs)
set(KELVR8_TRANSLATIONS_DIR ${CMAKE_INSTALL_DATADIR}/kelvr8/translations)
install(FILES ${KELVR8_QM_FILES} DESTINATION ${KELVR8_TRANSLATIONS_DIR})
# Where the program looks first, relative to its own folder, so that an
# installed catalog can be updated without a rebuild.
file(RELATIVE_PATH KELVR8_TRANSLATIONS_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${KELVR8_TRANSLATIONS_DIR})
# The window program on Linux looks from its own folder.
file(RELATIVE_PATH KELVR8_TRANSLATIONS_FROM_WINDOW /${CMAKE_INSTALL_LIBEXECDIR}/kelvr8
     /${KELVR8_TRANSLATIONS_DIR})
target_compile_definitions(kelvr8launch PRIVATE
  KELVR8_TRANSLATIONS_FROM_BIN="${KELVR8_TRANSLATIONS_FROM_BIN}"
  KELVR8_TRANSLATIONS_FROM_WINDOW="${KELVR8_TRANSLATIONS_FROM_WINDOW}")

# Desktop files and the metainfo with their translations from the same
# catalogs: kelvr8_translated_file(IN OUT) writes OUT at build time with a
# Key[lang]= line (or an xml:lang element) beside each text the catalogs
# translate; OUT is then what gets installed.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(kelvr8desktopfiles ALL)
function(kelvr8_translated_file in out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/translate-desktop.py ${in} ${out}
            ${KELVR8_TS_FILES}
    DEPENDS ${in} ${KELVR8_TS_FILES} ${PROJECT_SOURCE_DIR}/scripts/translate-desktop.py
    VERBATIM)
  get_filename_component(name ${out} NAME)
  string(MAKE_C_IDENTIFIER ${name} id)
  add_custom_target(kelvr8desktop_${id} DEPENDS ${out})
  add_dependencies(kelvr8desktopfiles kelvr8desktop_${id})
endfunction()
