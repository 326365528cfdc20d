# Right-click actions for Dolphin (a KIO service menu) and Nemo: hash the
# chosen files and folders, or verify the chosen checksum lists. The lists'
# MIME types come from the digest table, then the catalogs' translations are
# added. Included from app/CMakeLists.txt after
# listtypes.cmake and the translations.
set(KELVR8_FILEMANAGERS ${KELVR8_RESOURCES}/filemanagers)
set(KELVR8_FILEMANAGERS_OUT ${PROJECT_BINARY_DIR}/filemanagers)
set(KELVR8_SERVICE_MENUS)
set(KELVR8_NEMO_ACTIONS)
foreach(action compute verify)
  foreach(kind desktop nemo_action)
    set(in ${KELVR8_FILEMANAGERS}/kelvr8-${action}.${kind}.in)
    set(untranslated ${KELVR8_FILEMANAGERS_OUT}/untranslated/kelvr8-${action}.${kind})
    set(out ${KELVR8_FILEMANAGERS_OUT}/kelvr8-${action}.${kind})
    # The verify actions' MIME types are the hidden entry's, taken from the
    # digest table at configure time (listtypes.cmake).
    configure_file(${in} ${untranslated} @ONLY)
    kelvr8_translated_file(${untranslated} ${out})
    if(kind STREQUAL desktop)
      list(APPEND KELVR8_SERVICE_MENUS ${out})
    else()
      list(APPEND KELVR8_NEMO_ACTIONS ${out})
    endif()
  endforeach()
endforeach()
install(FILES ${KELVR8_SERVICE_MENUS} DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${KELVR8_NEMO_ACTIONS} DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
