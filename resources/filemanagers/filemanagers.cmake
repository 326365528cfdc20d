# Right-click actions for Dolphin (a KIO service menu) and Nemo: hash the
# chosen files and folders, or verify the chosen checksum lists. The lists'
# MIME types are made from the digest table at build time. Included from
# app/CMakeLists.txt after listtypes.cmake.
set(KELVR8_FILEMANAGERS ${KELVR8_RESOURCES}/filemanagers)
set(KELVR8_FILEMANAGERS_OUT ${PROJECT_BINARY_DIR}/filemanagers)
set(KELVR8_SERVICE_MENUS)
set(KELVR8_NEMO_ACTIONS)
foreach(action compute verify)
  foreach(kind desktop nemo_action)
    set(in ${KELVR8_FILEMANAGERS}/kelvr8-${action}.${kind}.in)
    set(out ${KELVR8_FILEMANAGERS_OUT}/kelvr8-${action}.${kind})
    if(action STREQUAL verify)
      # The lists' MIME types come from the digest table, as the hidden
      # entry's do (listtypes.cmake), so the two never disagree.
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVR8_FILEMANAGERS_OUT}
        COMMAND kelvr8-listtypes desktop ${in} ${out}
        DEPENDS kelvr8-listtypes ${in} VERBATIM)
    else()
      configure_file(${in} ${out} COPYONLY)
    endif()
    if(kind STREQUAL desktop)
      list(APPEND KELVR8_SERVICE_MENUS ${out})
    else()
      list(APPEND KELVR8_NEMO_ACTIONS ${out})
    endif()
  endforeach()
endforeach()
add_custom_target(kelvr8filemanagers ALL DEPENDS ${KELVR8_SERVICE_MENUS} ${KELVR8_NEMO_ACTIONS})
install(FILES ${KELVR8_SERVICE_MENUS} DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${KELVR8_NEMO_ACTIONS} DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
