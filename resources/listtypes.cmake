# What the desktop learns of checksum lists comes from the digest table
# (digest/algorithms.h): the MIME package, made at build time by
# resources/listtypes.cpp, and the hidden entry's MimeType= line, made at
# configure time from the table's mimeType fields (the file-manager actions
# read it then). tst_startup checks that the two name the same types.
# Sets KELVR8_MIME_PACKAGE and KELVR8_CHECK_ENTRY to the files to install.
add_executable(kelvr8-listtypes ${CMAKE_CURRENT_LIST_DIR}/listtypes.cpp)
target_link_libraries(kelvr8-listtypes PRIVATE kelvr8digest)
kelvr8_strict(kelvr8-listtypes)
set(KELVR8_LISTTYPES_OUT ${PROJECT_BINARY_DIR}/listtypes)
set(KELVR8_MIME_PACKAGE ${KELVR8_LISTTYPES_OUT}/kelvr8-md5sum.xml)
add_custom_command(OUTPUT ${KELVR8_MIME_PACKAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVR8_LISTTYPES_OUT}
  COMMAND kelvr8-listtypes ${KELVR8_MIME_PACKAGE}
  DEPENDS kelvr8-listtypes VERBATIM)
add_custom_target(kelvr8listtypes ALL DEPENDS ${KELVR8_MIME_PACKAGE})

set(KELVR8_DIGEST_TABLE ${PROJECT_SOURCE_DIR}/digest/algorithms.h)
file(STRINGS ${KELVR8_DIGEST_TABLE} mimeTypeLines REGEX "\\.mimeType = \"[^\"]+\"")
set(KELVR8_LIST_MIME_TYPES "")
foreach(line IN LISTS mimeTypeLines)
  string(REGEX MATCH "\\.mimeType = \"([^\"]+)\"" _ "${line}")
  string(APPEND KELVR8_LIST_MIME_TYPES "${CMAKE_MATCH_1};")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELVR8_DIGEST_TABLE})
set(KELVR8_CHECK_ENTRY ${KELVR8_LISTTYPES_OUT}/org.kelvr8.kelvr8.check.desktop)
configure_file(${CMAKE_CURRENT_LIST_DIR}/org.kelvr8.kelvr8.check.desktop ${KELVR8_CHECK_ENTRY}
               @ONLY)
