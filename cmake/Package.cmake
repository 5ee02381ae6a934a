# make package: one Debian package with the library, its headers, the CMake
# package, the pkg-config file, the command-line tool and the simulator. The
# separate debug files stay out of it (component Debug).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvo-communication)
set(CPACK_PACKAGE_VENDOR Kelvo)
set(CPACK_PACKAGE_CONTACT "Kelvo developers <developers@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Client library for the Online Invoice System (XML over HTTPS), with its command-line tool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl-dev, libxml2-dev, libcurl4-openssl-dev, zlib1g-dev")
include(CPack)
