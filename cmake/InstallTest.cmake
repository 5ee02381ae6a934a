# The install, checked as a user meets it: tests/install/check-install.sh
# installs this build into a scratch prefix and builds consumers against it.
if(KELVO_BUILD_TESTS)
  add_test(NAME install.ConsumersBuildAgainstTheInstalledTree
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check-install.sh
      ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${CMAKE_INSTALL_LIBDIR} ${KELVO_SPLIT_DEBUG})
  set_tests_properties(install.ConsumersBuildAgainstTheInstalledTree PROPERTIES TIMEOUT 600)
  # The Debian package (make package), unpacked into a scratch root.
  add_test(NAME install.DebianPackageHoldsTheLibraryHeadersAndTools
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/check-package.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install.DebianPackageHoldsTheLibraryHeadersAndTools PROPERTIES TIMEOUT 600)
endif()
