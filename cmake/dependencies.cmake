# Every library comes from Debian's packages (scripts/apt-packages.txt installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)

# tl::expected is header-only; Debian installs it under /usr/include/tl.
find_path(TL_EXPECTED_INCLUDE_DIR tl/expected.hpp REQUIRED)
add_library(tl_expected INTERFACE)
target_include_directories(tl_expected SYSTEM INTERFACE ${TL_EXPECTED_INCLUDE_DIR})

# BLAKE3: the official C sources shipped by librust-blake3-dev, compiled with their SIMD kernels.
file(GLOB BLAKE3_DIRS /usr/share/cargo/registry/blake3-*/c)
list(GET BLAKE3_DIRS -1 BLAKE3_DIR)
if(NOT EXISTS "${BLAKE3_DIR}/blake3.c")
  message(FATAL_ERROR "BLAKE3 C sources not found; install librust-blake3-dev")
endif()
add_library(blake3 STATIC
  ${BLAKE3_DIR}/blake3.c ${BLAKE3_DIR}/blake3_dispatch.c ${BLAKE3_DIR}/blake3_portable.c
  ${BLAKE3_DIR}/blake3_sse2_x86-64_unix.S ${BLAKE3_DIR}/blake3_sse41_x86-64_unix.S
  ${BLAKE3_DIR}/blake3_avx2_x86-64_unix.S ${BLAKE3_DIR}/blake3_avx512_x86-64_unix.S)
target_include_directories(blake3 SYSTEM PUBLIC ${BLAKE3_DIR})
set_target_properties(blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON)

pkg_check_modules(MEDIA REQUIRED IMPORTED_TARGET
  libjpeg libpng libtiff-4 libwebp libwebpdemux libwebpmux libjxl libjxl_threads libheif libde265 libavif librsvg-2.0
  libarchive zlib libbrotlienc libbrotlidec lcms2)
pkg_check_modules(LIBRAW REQUIRED IMPORTED_TARGET libraw_r)
# The faces' similarity products.
pkg_check_modules(OPENBLAS REQUIRED IMPORTED_TARGET openblas)
pkg_check_modules(GUI REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
find_library(GIF_LIBRARY gif REQUIRED)
