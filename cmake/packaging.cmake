# The Debian package of the programs, the manual pages, the documents and the examples:
# cpack -G DEB in the build folder writes gfxkit_<version>_<arch>.deb there.
set(GFXKIT_PACKAGE_MAINTAINER "gfxkit developers <gfxkit@localhost>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gfxkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converters for the graphics files of the game Dark Forces")
set(CPACK_PACKAGE_DESCRIPTION
    "Four command-line converters between 256-colour BMP and PCX pictures and\n"
    "the graphics files of the 1995 game Dark Forces: gfxpack writes BM, FME,\n"
    "DELT, ANIM, FILM and LFD files, gfxdump turns them back into pictures and\n"
    "the makefiles that rebuild them, sprpack builds WAX sprites and sprdump\n"
    "takes them apart.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GFXKIT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

find_program(GFXKIT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GFXKIT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # The libraries the programs are linked against, by their packages; the C++ runtime is one of
  # them only when it is not linked in.
  set(depends libc6)
  if(NOT GFXKIT_STATIC_RUNTIME OR GFXKIT_SANITIZE)
    list(APPEND depends libstdc++6 libgcc-s1)
  endif()
  list(APPEND depends ${GFXKIT_LIBRARY_PACKAGES})
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
# The preview opens SDL2 only when a window is asked for: a recommendation, not a dependency.
if(SDL2_FOUND)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
endif()

include(CPack)
