# The program is one static library per module, and each module sees only the headers of the
# modules it names, so an include that reaches across the layering fails to compile.
#
# A new module is one line in the list at the end of this file, placed after every module it uses:
#
#   quillory_module(core/albums DEPENDS library oplog assets LIBS SQLite::SQLite3)
#
# - The folder's sources (its fuzz/ folder aside) become the library quillory_<name>, where
#   <name> is the folder below core/ with each / as _ (core/albums -> albums, core/sync/runtime ->
#   sync_runtime); DEPENDS takes those short names.
# - LIBS names the outside libraries that only its own sources use (PkgConfig::MEDIA, ...).
# - Its headers are included as "core/albums/x.h", by itself and by the modules that name it.
# - The test programs under tests/core/albums and the benchmarks under bench/core/albums link
#   it (with what it names) and nothing else; a test program that also drives a higher module
#   is a sign that the test belongs beside that module.
#
# The list below is the layer order, bottom to top; ARCHITECTURE.md says what each module owns.

set(QUILLORY_MODULE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/module_include)

# Gives `target` the folder `folder` of the source tree as an include path of its own: a link
# in the build tree, so that no other folder of the sources comes with it.
function(quillory_expose_folder target scope folder)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  set(stage ${QUILLORY_MODULE_INCLUDE_ROOT}/${key})
  get_filename_component(parent ${stage}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${stage}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${stage}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${stage})
endfunction()

# The short name of the module in `folder`: core/sync/runtime -> sync_runtime, platform -> platform.
function(quillory_module_name folder out)
  string(REGEX REPLACE "^core/" "" relative "${folder}")
  string(REPLACE "/" "_" name "${relative}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(quillory_module folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS;LIBS")
  quillory_module_name(${folder} name)
  get_property(names GLOBAL PROPERTY QUILLORY_MODULE_NAMES)
  if(name IN_LIST names)
    message(FATAL_ERROR "two modules are named ${name}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "/fuzz/")
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/app/main\\.cpp$")
  set(target quillory_${name})
  add_library(${target} STATIC ${sources})
  quillory_expose_folder(${target} PUBLIC ${folder})
  set(deps)
  foreach(dep IN LISTS arg_DEPENDS)
    if(NOT dep IN_LIST names)
      message(FATAL_ERROR "module ${name} names ${dep}, which is not declared above it")
    endif()
    list(APPEND deps quillory_${dep})
  endforeach()
  target_link_libraries(${target}
    PUBLIC quillory_warnings tl_expected nlohmann_json::nlohmann_json Boost::headers Threads::Threads ${deps}
    PRIVATE ${arg_LIBS})
  target_compile_definitions(${target} PUBLIC QUILLORY_VERSION="${PROJECT_VERSION}" BOOST_ASIO_NO_DEPRECATED)
  # Boost 1.74's Asio looks for clang's pre-standard coroutines only; clang 16 has the standard ones.
  target_compile_definitions(${target} PUBLIC
    $<$<AND:$<CXX_COMPILER_ID:Clang>,$<VERSION_GREATER_EQUAL:$<CXX_COMPILER_VERSION>,16>>:BOOST_ASIO_HAS_CO_AWAIT>)
  set_property(GLOBAL APPEND PROPERTY QUILLORY_MODULE_FOLDERS ${folder})
  set_property(GLOBAL APPEND PROPERTY QUILLORY_MODULE_NAMES ${name})
endfunction()

# The module of a file of the tests or benchmarks: the one whose folder is the longest leading
# part of the file's path below tests/ or bench/; empty for a folder outside the modules.
function(quillory_module_of relative_path out)
  get_property(folders GLOBAL PROPERTY QUILLORY_MODULE_FOLDERS)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(relative_path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best ${folder})
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
  if(NOT best STREQUAL "")
    quillory_module_name(${best} name)
    set(${out} quillory_${name} PARENT_SCOPE)
  endif()
endfunction()

quillory_module(core/base)
quillory_module(platform DEPENDS base LIBS ${CMAKE_DL_LIBS})
quillory_module(core/observability DEPENDS base platform)
quillory_module(core/compute DEPENDS base platform observability)
quillory_module(core/process DEPENDS base platform)
quillory_module(core/db DEPENDS base LIBS SQLite::SQLite3 OpenSSL::Crypto)
quillory_module(core/hash DEPENDS base platform LIBS blake3)
# Its places table is built and embedded with the world map (cmake/basemap.cmake).
quillory_module(core/places DEPENDS base LIBS ICU::uc ICU::i18n)
quillory_module(core/quicktime DEPENDS base hash)
quillory_module(core/exif DEPENDS base quicktime)
quillory_module(core/decode DEPENDS base platform observability compute exif LIBS PkgConfig::MEDIA ${GIF_LIBRARY})
quillory_expose_folder(quillory_decode PRIVATE rawlink)  # the RAW bridge's calling convention
quillory_module(core/media_types DEPENDS base quicktime)
quillory_module(core/editor DEPENDS base platform compute decode LIBS PkgConfig::MEDIA)
# The editor's pixel arithmetic must give the same bytes on every computer and in the interface's
# preview: no multiply-add is fused unless the code asks for it.
target_compile_options(quillory_editor PRIVATE -ffp-contract=off)
quillory_module(core/jobs DEPENDS base compute)
quillory_module(core/thumbnails/cache DEPENDS base platform observability compute)
quillory_module(core/library DEPENDS base platform observability compute db jobs thumbnails_cache LIBS PkgConfig::MEDIA)
quillory_module(core/text_index DEPENDS library)
quillory_module(core/people/graph DEPENDS library text_index)
quillory_module(core/oplog DEPENDS library editor people_graph)
quillory_module(core/assets DEPENDS library oplog text_index)
quillory_module(core/albums DEPENDS library oplog assets LIBS SQLite::SQLite3)
quillory_module(core/search DEPENDS library assets places LIBS ICU::uc SQLite::SQLite3)
# The search reproduces the index's ranks to the bit: no fused multiply-add.
target_compile_options(quillory_search PRIVATE -ffp-contract=off)
quillory_module(core/sync/exchange DEPENDS library oplog editor people_graph)
quillory_module(core/thumbnails/make DEPENDS library decode thumbnails_cache LIBS PkgConfig::MEDIA)
quillory_module(core/actions DEPENDS library assets decode editor thumbnails_make)
quillory_module(core/video DEPENDS library oplog decode process quicktime)
quillory_module(core/import DEPENDS library oplog assets albums hash exif quicktime decode media_types thumbnails_make video places)
quillory_module(core/reconcile DEPENDS library oplog assets hash decode import)
quillory_module(core/adopt DEPENDS library import)
quillory_module(mlrt DEPENDS base platform observability compute editor LIBS CURL::libcurl OpenSSL::Crypto PkgConfig::MEDIA)
# The catalogue's table of downloadable files, generated from mlrt/model_files.tsv (which the
# mirror script reads too).
set(QUILLORY_MODEL_FILES_TABLE ${CMAKE_SOURCE_DIR}/mlrt/model_files.tsv)
set(QUILLORY_MODEL_FILES_INC ${CMAKE_BINARY_DIR}/generated/model_files/model_files.inc)
add_custom_command(OUTPUT ${QUILLORY_MODEL_FILES_INC}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/model_files_source.py ${QUILLORY_MODEL_FILES_TABLE}
    ${QUILLORY_MODEL_FILES_INC}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/model_files_source.py ${CMAKE_SOURCE_DIR}/scripts/model_files.py
    ${QUILLORY_MODEL_FILES_TABLE}
  COMMENT "Generating the model file table" VERBATIM)
target_sources(quillory_mlrt PRIVATE ${QUILLORY_MODEL_FILES_INC})
target_include_directories(quillory_mlrt PRIVATE ${CMAKE_BINARY_DIR}/generated/model_files)
quillory_module(core/map DEPENDS base platform observability db mlrt LIBS CURL::libcurl PkgConfig::MEDIA)
quillory_module(core/derived DEPENDS library oplog people_graph text_index assets media_types)
quillory_module(core/scan DEPENDS base db compute jobs library)
quillory_module(core/tags DEPENDS library search decode mlrt scan derived LIBS ICU::uc ICU::i18n)
quillory_module(core/ocr DEPENDS library search decode mlrt scan derived)
# The built-in label files and the part of CLIP's byte-pair merges its tokenizer uses, compiled
# in as byte arrays.
set(QUILLORY_TAG_DATA ${CMAKE_SOURCE_DIR}/core/tags/data)
set(QUILLORY_TAG_DATA_SOURCE ${CMAKE_BINARY_DIR}/generated/tag_data.cpp)
set(QUILLORY_CLIP_MERGES ${CMAKE_BINARY_DIR}/generated/clip_merges.txt)
add_custom_command(OUTPUT ${QUILLORY_CLIP_MERGES}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/clip_merges.py ${QUILLORY_TAG_DATA}/bpe_simple_vocab_16e6.txt.gz
    ${QUILLORY_CLIP_MERGES}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/clip_merges.py ${QUILLORY_TAG_DATA}/bpe_simple_vocab_16e6.txt.gz
  COMMENT "Extracting the CLIP merges" VERBATIM)
add_custom_command(OUTPUT ${QUILLORY_TAG_DATA_SOURCE}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/embed_files.py ${QUILLORY_TAG_DATA_SOURCE} quillory::tag_data
    vocabulary_tsv=${QUILLORY_TAG_DATA}/vocabulary.tsv themes_tsv=${QUILLORY_TAG_DATA}/themes.tsv
    clip_merges_txt=${QUILLORY_CLIP_MERGES}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/embed_files.py ${QUILLORY_TAG_DATA}/vocabulary.tsv
    ${QUILLORY_TAG_DATA}/themes.tsv ${QUILLORY_CLIP_MERGES}
  COMMENT "Embedding the built-in label files" VERBATIM)
target_sources(quillory_tags PRIVATE ${QUILLORY_TAG_DATA_SOURCE})
quillory_module(core/faces DEPENDS library people_graph oplog decode exif mlrt thumbnails_make actions derived
  LIBS PkgConfig::OPENBLAS)
quillory_module(core/people/catalog DEPENDS library oplog assets people_graph faces)
quillory_module(core/housekeeping DEPENDS library oplog text_index assets albums decode exif media_types editor derived places)
quillory_module(core/sync/runtime DEPENDS library oplog sync_exchange housekeeping derived)
quillory_module(core/folder_watch DEPENDS library import)
quillory_module(app DEPENDS housekeeping sync_runtime folder_watch albums search import reconcile adopt thumbnails_make video mlrt faces ocr tags map actions
  people_catalog
  LIBS CURL::libcurl OpenSSL::Crypto PkgConfig::GUI PkgConfig::MEDIA)
target_include_directories(quillory_app PRIVATE ${CMAKE_BINARY_DIR}/generated)

if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_executable(quillory ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(quillory PRIVATE quillory_app)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/rawlink/CMakeLists.txt)
  add_subdirectory(rawlink)
endif()

# libFuzzer targets (clang only, never part of the normal build): every folder named fuzz under
# the module folders that holds a CMakeLists.txt. Configure a separate build directory with
# -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLORY_FUZZ=ON.
option(QUILLORY_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(QUILLORY_FUZZ)
  get_property(folders GLOBAL PROPERTY QUILLORY_MODULE_FOLDERS)
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE fuzz_lists ${CMAKE_SOURCE_DIR}/${folder}/CMakeLists.txt)
    list(FILTER fuzz_lists INCLUDE REGEX "/fuzz/CMakeLists\\.txt$")
    foreach(list_file IN LISTS fuzz_lists)
      get_filename_component(fuzz_dir ${list_file} DIRECTORY)
      add_subdirectory(${fuzz_dir})
    endforeach()
  endforeach()
endif()
