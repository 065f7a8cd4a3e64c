# The Debian package of the programs, the manual pages, the documents, the licence, the bash
# completion and the examples: cpack -G DEB in the build folder writes gfxkit_<version>_<arch>.deb
# there.
set(GFXKIT_PACKAGE_MAINTAINER "gfxkit developers <gfxkit-devel@lists.gfxkit.org>"
    CACHE STRING "Maintainer named in the Debian package")
# A build folder configured before the maintainer was named still holds the placeholder.
if(GFXKIT_PACKAGE_MAINTAINER STREQUAL "gfxkit developers <gfxkit@localhost>")
  set_property(CACHE GFXKIT_PACKAGE_MAINTAINER PROPERTY VALUE "gfxkit developers <gfxkit-devel@lists.gfxkit.org>")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gfxkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converters for the graphics files of the game Dark Forces")
set(CPACK_PACKAGE_DESCRIPTION
    "Four command-line converters between pictures (BMP of every kind, PCX and\n"
    "PNG, 256-colour or true colour) and the graphics files of the 1995 game\n"
    "Dark Forces: gfxpack writes BM walls, FME frames, DELT and ANIM pictures,\n"
    "FILM cut scenes and LFD and GOB archives, gfxdump turns them back into\n"
    "BMP, PCX or PNG pictures, scripts and members with the makefiles that\n"
    "rebuild them, sprpack builds WAX sprites and sprdump takes them apart.\n"
    "Palettes: PAL, PLT, Photoshop ACT, JASC-PAL and GIMP.")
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

# The Python module is a package of its own, python3-gfxkit, as Debian names the packages of
# Python modules: it depends on the interpreter and numpy, which the programs do not need.
if(GFXKIT_PYTHON_BUILT)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified python)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME gfxkit)
  set(CPACK_DEBIAN_UNSPECIFIED_FILE_NAME DEB-DEFAULT)
  # CPack puts the project's summary in front of every component's description unless it is its
  # default one: each package's description starts with its own summary line instead.
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-gfxkit)
  set(CPACK_DEBIAN_PYTHON_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
      "the graphics files of the game Dark Forces in Python\n"
      "The gfxkit module reads and writes BM, FME, WAX, DELT, ANIM, FILM, LFD and\n"
      "GOB files, palettes and BMP, PCX and PNG pictures with the library of the\n"
      "gfxkit programs: pixels as numpy arrays, pictures to and from Pillow.")
  string(JOIN "" CPACK_DEBIAN_PYTHON_DESCRIPTION ${CPACK_DEBIAN_PYTHON_DESCRIPTION})
  # The extension is built for one version of the interpreter.
  math(EXPR next_minor "${GFXKIT_PYTHON_VERSION_MINOR} + 1")
  set(python_depends "python3 (>= ${GFXKIT_PYTHON_VERSION}~), python3 (<< ${GFXKIT_PYTHON_VERSION_MAJOR}.${next_minor}), python3-numpy")
  if(NOT GFXKIT_DPKG_SHLIBDEPS)
    # The module links the shared C++ runtime, whatever the programs do.
    set(python_depends "${python_depends}, libc6, libstdc++6, libgcc-s1")
    foreach(package IN LISTS GFXKIT_LIBRARY_PACKAGES)
      string(APPEND python_depends ", ${package}")
    endforeach()
  endif()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${python_depends}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-pil)
endif()

include(CPack)
