# Right-click actions for Dolphin (a KIO service menu) and Nemo: hash the
# chosen files and folders, or verify the chosen checksum lists. The lists'
# MIME types are made from the digest table at build time, then the
# catalogs' translations are added. Included from app/CMakeLists.txt after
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
    if(action STREQUAL verify)
      # The lists' MIME types come from the digest table, as the hidden
      # entry's do (listtypes.cmake), so the two never disagree.
      add_custom_command(OUTPUT ${untranslated}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVR8_FILEMANAGERS_OUT}/untranslated
        COMMAND kelvr8-listtypes desktop ${in} ${untranslated}
        DEPENDS kelvr8-listtypes ${in} VERBATIM)
    else()
      configure_file(${in} ${untranslated} COPYONLY)
    endif()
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
