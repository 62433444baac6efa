# One warning set for every target of the project; third-party headers come in as SYSTEM.
add_library(quillory_warnings INTERFACE)
target_compile_options(quillory_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
# GCC 12 reports a mismatched delete for Asio's coroutine frames, which Asio allocates and frees
# with its own pair of operators: the report is false there, and the sanitizer run catches a
# real mismatch when it happens.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quillory_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-mismatched-new-delete>)
endif()
if(QUILLORY_WERROR)
  target_compile_options(quillory_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
