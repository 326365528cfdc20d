# Right-click actions for Dolphin (a KIO service menu) and Nemo: hash the
# chosen files and folders, or verify the chosen checksum lists. The lists'
# MIME types are those the hidden desktop entry claims, so the two never
# disagree. Included from app/CMakeLists.txt after KELVR8_RESOURCES is set.
set(KELVR8_FILEMANAGERS ${KELVR8_RESOURCES}/filemanagers)
if(NOT KELVR8_CHECK_ENTRY)
  set(KELVR8_CHECK_ENTRY ${KELVR8_RESOURCES}/org.kelvr8.kelvr8.check.desktop)
endif()
# Read whole: file(STRINGS) would make a CMake list of the ";"-separated line.
file(READ ${KELVR8_CHECK_ENTRY} checkEntry)
string(REGEX MATCH "\nMimeType=([^\n]*)" _ "${checkEntry}")
set(KELVR8_LIST_MIME_TYPES "${CMAKE_MATCH_1}")
if(NOT KELVR8_LIST_MIME_TYPES)
  message(FATAL_ERROR "${KELVR8_CHECK_ENTRY} names no MIME types")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELVR8_CHECK_ENTRY})

set(KELVR8_SERVICE_MENUS)
set(KELVR8_NEMO_ACTIONS)
foreach(action compute verify)
  configure_file(${KELVR8_FILEMANAGERS}/kelvr8-${action}.desktop.in
                 ${PROJECT_BINARY_DIR}/filemanagers/kelvr8-${action}.desktop @ONLY)
  configure_file(${KELVR8_FILEMANAGERS}/kelvr8-${action}.nemo_action.in
                 ${PROJECT_BINARY_DIR}/filemanagers/kelvr8-${action}.nemo_action @ONLY)
  list(APPEND KELVR8_SERVICE_MENUS ${PROJECT_BINARY_DIR}/filemanagers/kelvr8-${action}.desktop)
  list(APPEND KELVR8_NEMO_ACTIONS ${PROJECT_BINARY_DIR}/filemanagers/kelvr8-${action}.nemo_action)
endforeach()
install(FILES ${KELVR8_SERVICE_MENUS} DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus)
install(FILES ${KELVR8_NEMO_ACTIONS} DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
