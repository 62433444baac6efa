# The interface: built with npm in frontend/ (output frontend/build), then every file compressed
# with brotli into a generated table that the program carries (app/shell/embedded_assets.h).

find_program(QUILLORY_NPM npm REQUIRED)
pkg_check_modules(BROTLI_ENCODER REQUIRED IMPORTED_TARGET libbrotlienc)

set(QUILLORY_FRONTEND_DIR ${CMAKE_SOURCE_DIR}/frontend)
file(GLOB_RECURSE QUILLORY_FRONTEND_INPUTS CONFIGURE_DEPENDS
  ${QUILLORY_FRONTEND_DIR}/src/* ${QUILLORY_FRONTEND_DIR}/static/*)
list(FILTER QUILLORY_FRONTEND_INPUTS EXCLUDE REGEX "\\.test\\.ts$")
# The model file table too: Settings shows the download sizes it holds.
list(APPEND QUILLORY_FRONTEND_INPUTS
  ${QUILLORY_FRONTEND_DIR}/package.json ${QUILLORY_FRONTEND_DIR}/svelte.config.js
  ${QUILLORY_FRONTEND_DIR}/vite.config.ts ${QUILLORY_FRONTEND_DIR}/tsconfig.json
  ${CMAKE_SOURCE_DIR}/mlrt/model_files.tsv)

# npm writes this file on every install; scripts/setup.sh installs the same way.
set(QUILLORY_FRONTEND_INSTALLED ${QUILLORY_FRONTEND_DIR}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${QUILLORY_FRONTEND_INSTALLED}
  COMMAND ${QUILLORY_NPM} ci --ignore-scripts --no-audit --no-fund
  WORKING_DIRECTORY ${QUILLORY_FRONTEND_DIR}
  DEPENDS ${QUILLORY_FRONTEND_DIR}/package-lock.json
  COMMENT "Installing the interface's npm packages" VERBATIM)

set(QUILLORY_FRONTEND_BUILT ${CMAKE_BINARY_DIR}/generated/frontend-build.stamp)
add_custom_command(OUTPUT ${QUILLORY_FRONTEND_BUILT}
  COMMAND ${QUILLORY_NPM} run build --silent
  COMMAND ${CMAKE_COMMAND} -E touch ${QUILLORY_FRONTEND_BUILT}
  WORKING_DIRECTORY ${QUILLORY_FRONTEND_DIR}
  DEPENDS ${QUILLORY_FRONTEND_INPUTS} ${QUILLORY_FRONTEND_INSTALLED}
  COMMENT "Building the interface" VERBATIM)

add_executable(quillory_embed_assets ${CMAKE_SOURCE_DIR}/cmake/tools/embed_assets.cpp)
target_link_libraries(quillory_embed_assets PRIVATE quillory_warnings PkgConfig::BROTLI_ENCODER OpenSSL::Crypto)

set(QUILLORY_EMBEDDED_TABLE ${CMAKE_BINARY_DIR}/generated/embedded_asset_table.cpp)
add_custom_command(OUTPUT ${QUILLORY_EMBEDDED_TABLE}
  COMMAND quillory_embed_assets ${QUILLORY_FRONTEND_DIR}/build ${QUILLORY_EMBEDDED_TABLE}
  DEPENDS quillory_embed_assets ${QUILLORY_FRONTEND_BUILT}
  COMMENT "Embedding the interface files" VERBATIM)
target_sources(quillory_app PRIVATE ${QUILLORY_EMBEDDED_TABLE})
