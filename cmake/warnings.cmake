# One warning set for every target of the project; third-party headers come in as SYSTEM.
add_library(quillory_warnings INTERFACE)
target_compile_options(quillory_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(QUILLORY_WERROR)
  target_compile_options(quillory_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
