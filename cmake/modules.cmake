# While several pieces are under construction at once, a build can be limited to some folders:
# -DQUILLORY_PARTS="core/base;platform;core/library" keeps only sources, tests and benchmarks
# under those folders. Empty (the default) builds everything.
set(QUILLORY_PARTS "" CACHE STRING "Folders to build (empty: all)")
function(quillory_keep_parts var)
  if(QUILLORY_PARTS STREQUAL "")
    return()
  endif()
  set(kept)
  foreach(file IN LISTS ${var})
    foreach(part IN LISTS QUILLORY_PARTS)
      if(file MATCHES "^${CMAKE_SOURCE_DIR}/(tests/|bench/)?${part}/")
        list(APPEND kept ${file})
        break()
      endif()
    endforeach()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The program's code is one static library, quillory_core, gathered from the module folders,
# so that modules may call each other freely and tests link the same code as the program.
set(QUILLORY_MODULE_DIRS platform core mlrt face ocr tag map app)
set(QUILLORY_SOURCES)
foreach(dir IN LISTS QUILLORY_MODULE_DIRS)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(APPEND QUILLORY_SOURCES ${found})
endforeach()
list(FILTER QUILLORY_SOURCES EXCLUDE REGEX "/fuzz/")
quillory_keep_parts(QUILLORY_SOURCES)
list(FILTER QUILLORY_SOURCES EXCLUDE REGEX "${CMAKE_SOURCE_DIR}/app/main\\.cpp$")

add_library(quillory_core STATIC ${QUILLORY_SOURCES})
target_include_directories(quillory_core PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(quillory_core PUBLIC
  QUILLORY_VERSION="${PROJECT_VERSION}" BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(quillory_core
  PUBLIC quillory_warnings tl_expected nlohmann_json::nlohmann_json Boost::headers Threads::Threads
  PRIVATE blake3 OpenSSL::Crypto SQLite::SQLite3 CURL::libcurl PkgConfig::MEDIA ${GIF_LIBRARY}
    PkgConfig::GUI ${CMAKE_DL_LIBS})

if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_executable(quillory ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(quillory PRIVATE quillory_core)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/rawlink/CMakeLists.txt)
  add_subdirectory(rawlink)
endif()

# libFuzzer targets (clang only, never part of the normal build): every folder named fuzz under
# the module folders that holds a CMakeLists.txt. Configure a separate build directory with
# -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLORY_FUZZ=ON.
option(QUILLORY_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(QUILLORY_FUZZ AND NOT QUILLORY_FUZZ_DIRS_ADDED)
  set(QUILLORY_FUZZ_DIRS_ADDED ON)
  foreach(dir IN LISTS QUILLORY_MODULE_DIRS)
    file(GLOB_RECURSE fuzz_lists ${CMAKE_SOURCE_DIR}/${dir}/*/fuzz/CMakeLists.txt)
    foreach(list_file IN LISTS fuzz_lists)
      get_filename_component(fuzz_dir ${list_file} DIRECTORY)
      get_directory_property(added SUBDIRECTORIES)
      if(NOT fuzz_dir IN_LIST added)
        add_subdirectory(${fuzz_dir})
      endif()
    endforeach()
  endforeach()
endif()

# The editor's pixel arithmetic must give the same bytes on every computer and in the interface's
# preview: no multiply-add is fused unless the code asks for it.
file(GLOB_RECURSE QUILLORY_EXACT_FLOAT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/editor/*.cpp)
set_source_files_properties(${QUILLORY_EXACT_FLOAT_SOURCES} TARGET_DIRECTORY quillory_core
  PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
