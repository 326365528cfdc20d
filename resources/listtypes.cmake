# The MIME package of checksum lists and the hidden entry's MimeType= line,
# generated from the digest table at build time (resources/listtypes.cpp).
# Sets KELVR8_MIME_PACKAGE and KELVR8_CHECK_ENTRY to the files to install.
add_executable(kelvr8-listtypes ${CMAKE_CURRENT_LIST_DIR}/listtypes.cpp)
target_link_libraries(kelvr8-listtypes PRIVATE kelvr8digest)
kelvr8_strict(kelvr8-listtypes)
set(KELVR8_LISTTYPES_OUT ${PROJECT_BINARY_DIR}/listtypes)
set(KELVR8_MIME_PACKAGE ${KELVR8_LISTTYPES_OUT}/kelvr8-md5sum.xml)
set(KELVR8_CHECK_ENTRY ${KELVR8_LISTTYPES_OUT}/org.kelvr8.kelvr8.check.desktop)
add_custom_command(OUTPUT ${KELVR8_MIME_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVR8_LISTTYPES_OUT}
  COMMAND kelvr8-listtypes mime ${KELVR8_MIME_PACKAGE}
  DEPENDS kelvr8-listtypes VERBATIM)
add_custom_command(OUTPUT ${KELVR8_CHECK_ENTRY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVR8_LISTTYPES_OUT}
  COMMAND kelvr8-listtypes desktop ${CMAKE_CURRENT_LIST_DIR}/org.kelvr8.kelvr8.check.desktop
          ${KELVR8_CHECK_ENTRY}
  DEPENDS kelvr8-listtypes ${CMAKE_CURRENT_LIST_DIR}/org.kelvr8.kelvr8.check.desktop VERBATIM)
add_custom_target(kelvr8listtypes ALL DEPENDS ${KELVR8_MIME_PACKAGE} ${KELVR8_CHECK_ENTRY})
