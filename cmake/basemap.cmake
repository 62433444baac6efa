# The offline world map pack, built from pinned public world data by scripts/basemap (npm
# packages from its lockfile, Debian's Noto Sans), at build/basemap/world-basemap.sqlite, where
# the tests and the model mirror find it; and a small one of zoom 0 to 1 for the tests. From the
# same packages, the places table that core/places compiles in.
find_program(QUILLORY_NPM npm REQUIRED)
find_program(QUILLORY_NODE node REQUIRED)

set(QUILLORY_BASEMAP_SCRIPTS ${CMAKE_SOURCE_DIR}/scripts/basemap)
set(QUILLORY_BASEMAP_DIR ${CMAKE_BINARY_DIR}/basemap)
set(QUILLORY_BASEMAP_PACK ${QUILLORY_BASEMAP_DIR}/world-basemap.sqlite)
set(QUILLORY_BASEMAP_TEST_PACK ${QUILLORY_BASEMAP_DIR}/test-basemap.sqlite)
set(QUILLORY_BASEMAP_FONT /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf)
if(NOT EXISTS ${QUILLORY_BASEMAP_FONT})
  message(FATAL_ERROR "The offline world map's glyphs need Debian's Noto Sans (${QUILLORY_BASEMAP_FONT}): "
    "install fonts-noto-core, as scripts/setup.sh does")
endif()

set(_installed ${QUILLORY_BASEMAP_SCRIPTS}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${_installed}
  COMMAND ${QUILLORY_NPM} ci --ignore-scripts --no-audit --no-fund --silent
  WORKING_DIRECTORY ${QUILLORY_BASEMAP_SCRIPTS}
  DEPENDS ${QUILLORY_BASEMAP_SCRIPTS}/package-lock.json
  COMMENT "Installing the world map builder's npm packages" VERBATIM)

set(_inputs ${QUILLORY_BASEMAP_SCRIPTS}/build-basemap.mjs ${QUILLORY_BASEMAP_SCRIPTS}/world-data.mjs ${_installed}
  ${QUILLORY_BASEMAP_FONT})
add_custom_command(OUTPUT ${QUILLORY_BASEMAP_PACK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLORY_BASEMAP_DIR}
  COMMAND ${QUILLORY_NODE} ${QUILLORY_BASEMAP_SCRIPTS}/build-basemap.mjs --out ${QUILLORY_BASEMAP_PACK}
  DEPENDS ${_inputs}
  COMMENT "Building the offline world map" VERBATIM)
add_custom_command(OUTPUT ${QUILLORY_BASEMAP_TEST_PACK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLORY_BASEMAP_DIR}
  COMMAND ${QUILLORY_NODE} ${QUILLORY_BASEMAP_SCRIPTS}/build-basemap.mjs --out ${QUILLORY_BASEMAP_TEST_PACK} --max-zoom 1
  DEPENDS ${_inputs}
  COMMENT "Building the small world map of the tests" VERBATIM)
add_custom_target(quillory_basemap ALL DEPENDS ${QUILLORY_BASEMAP_PACK} ${QUILLORY_BASEMAP_TEST_PACK})

set(QUILLORY_PLACES_TABLE ${CMAKE_BINARY_DIR}/places/places.bin)
set(QUILLORY_PLACES_SOURCE ${CMAKE_BINARY_DIR}/generated/places_data.cpp)
add_custom_command(OUTPUT ${QUILLORY_PLACES_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/places
  COMMAND ${QUILLORY_NODE} ${QUILLORY_BASEMAP_SCRIPTS}/build-places.mjs --out ${QUILLORY_PLACES_TABLE}
  DEPENDS ${QUILLORY_BASEMAP_SCRIPTS}/build-places.mjs ${QUILLORY_BASEMAP_SCRIPTS}/world-data.mjs ${_installed}
  COMMENT "Building the places table" VERBATIM)
add_custom_command(OUTPUT ${QUILLORY_PLACES_SOURCE}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/embed_files.py ${QUILLORY_PLACES_SOURCE} quillory::places_data
    places_bin=${QUILLORY_PLACES_TABLE}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/embed_files.py ${QUILLORY_PLACES_TABLE}
  COMMENT "Embedding the places table" VERBATIM)
target_sources(quillory_places PRIVATE ${QUILLORY_PLACES_SOURCE})
