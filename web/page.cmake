# The page in the native build: the WebAssembly build of the library and the page, made with
# Emscripten in <build>/wasm (a build of its own with the Emscripten toolchain) when emcmake is
# installed, and the native timer of the page's decoding; the browser test uses both. The
# sanitizer and fuzz builds leave the page to the plain build.
find_program(GFXKIT_EMCMAKE emcmake)
if(GFXKIT_EMCMAKE AND NOT GFXKIT_SANITIZE AND NOT GFXKIT_FUZZ)
  include(ExternalProject)
  # Under make the page's build shares the jobs of the build around it.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(page_build "$(MAKE)")
  else()
    set(page_build ${CMAKE_COMMAND} --build <BINARY_DIR>)
  endif()
  ExternalProject_Add(page_wasm
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/wasm
    CONFIGURE_COMMAND ${GFXKIT_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -DGFXKIT_WASM=ON
    BUILD_COMMAND ${page_build}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  message(STATUS "The page: built with Emscripten into ${CMAKE_BINARY_DIR}/wasm/web")
else()
  message(STATUS "The page: emcmake not found (or a sanitizer or fuzz build), the page is not built")
endif()
if(GFXKIT_TESTS AND NOT GFXKIT_FUZZ)
  add_executable(page_decode_timer ${CMAKE_CURRENT_LIST_DIR}/src/decode_timer.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/src/document.cpp ${CMAKE_CURRENT_LIST_DIR}/src/json.cpp)
  target_include_directories(page_decode_timer PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(page_decode_timer PRIVATE gfxkit)
endif()
