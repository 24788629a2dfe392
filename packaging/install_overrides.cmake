# Run by CPack while it stages a package: a Debian package also holds its
# lintian overrides.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(INSTALL ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
       DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides
       RENAME arithmetic-exercises)
endif()
