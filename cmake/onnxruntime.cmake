# The inference runtime the tests load and the runtime package the tests' model server hands
# out: the onnxruntime-node npm package, installed without its install script (which fetches
# extra providers from the internet) into the build tree, and its published tarball beside it.
# Also the small generated models the tests run (never committed: scripts/make_test_models.py).
find_program(QUILLORY_NPM npm REQUIRED)
# Debian's interpreter, which has python3-onnx and python3-numpy.
find_program(QUILLORY_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QUILLORY_PYTHON)
  find_program(QUILLORY_PYTHON python3 REQUIRED)
endif()

set(QUILLORY_ORT_VERSION 1.30.0)
set(QUILLORY_ORT_DIR ${CMAKE_BINARY_DIR}/onnxruntime)
set(QUILLORY_ORT_LIBRARY ${QUILLORY_ORT_DIR}/node_modules/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1)
set(QUILLORY_ORT_TARBALL ${QUILLORY_ORT_DIR}/onnxruntime-node-${QUILLORY_ORT_VERSION}.tgz)
add_custom_command(OUTPUT ${QUILLORY_ORT_LIBRARY} ${QUILLORY_ORT_TARBALL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLORY_ORT_DIR}
  COMMAND ${QUILLORY_NPM} install --prefix ${QUILLORY_ORT_DIR} --ignore-scripts --no-save --no-package-lock
    --no-audit --no-fund --silent onnxruntime-node@${QUILLORY_ORT_VERSION}
  COMMAND ${QUILLORY_NPM} pack --silent --pack-destination ${QUILLORY_ORT_DIR} onnxruntime-node@${QUILLORY_ORT_VERSION}
  COMMENT "Installing onnxruntime-node ${QUILLORY_ORT_VERSION} (no install script)" VERBATIM)
add_custom_target(quillory_onnxruntime DEPENDS ${QUILLORY_ORT_LIBRARY} ${QUILLORY_ORT_TARBALL})

set(QUILLORY_TEST_MODELS_DIR ${CMAKE_BINARY_DIR}/test-models)
set(QUILLORY_TEST_MODELS embedder detector scrfd zero_dim sequence integer segmenter ocr_det ocr_rec ocr_rec_nochars scene text_encoder)
list(TRANSFORM QUILLORY_TEST_MODELS PREPEND ${QUILLORY_TEST_MODELS_DIR}/ OUTPUT_VARIABLE _models)
list(TRANSFORM _models APPEND .onnx)
add_custom_command(OUTPUT ${_models}
  COMMAND ${QUILLORY_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_test_models.py ${QUILLORY_TEST_MODELS_DIR}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_test_models.py
  COMMENT "Generating the test models" VERBATIM)
add_custom_target(quillory_test_models DEPENDS ${_models})

# The table that test programs verify against: the generated models' digests under the real
# names (scripts/stand_in_model_files.py), compiled from the same source as the program's table
# into an object library that a test program links in place of it.
set(QUILLORY_STAND_IN_TABLE ${QUILLORY_TEST_MODELS_DIR}/model_files.tsv)
set(QUILLORY_STAND_IN_INC ${CMAKE_BINARY_DIR}/generated/stand_in_model_files/model_files.inc)
add_custom_command(OUTPUT ${QUILLORY_STAND_IN_TABLE} ${QUILLORY_STAND_IN_INC}
  COMMAND ${QUILLORY_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/stand_in_model_files.py ${QUILLORY_MODEL_FILES_TABLE}
    ${QUILLORY_TEST_MODELS_DIR} ${QUILLORY_STAND_IN_TABLE}
  COMMAND ${QUILLORY_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/model_files_source.py ${QUILLORY_STAND_IN_TABLE}
    ${QUILLORY_STAND_IN_INC}
  DEPENDS ${_models} ${QUILLORY_MODEL_FILES_TABLE} ${CMAKE_SOURCE_DIR}/scripts/stand_in_model_files.py
    ${CMAKE_SOURCE_DIR}/scripts/model_files_source.py ${CMAKE_SOURCE_DIR}/scripts/model_files.py
  COMMENT "Generating the stand-in model file table" VERBATIM)
add_library(quillory_stand_in_model_files OBJECT ${CMAKE_SOURCE_DIR}/mlrt/model_files.cpp ${QUILLORY_STAND_IN_INC})
target_include_directories(quillory_stand_in_model_files PRIVATE ${CMAKE_BINARY_DIR}/generated/stand_in_model_files)
target_link_libraries(quillory_stand_in_model_files PRIVATE quillory_mlrt)

# A program (test or the e2e tests' stand-in build) that runs the generated models under the
# real names verifies them against the stand-in table.
function(quillory_uses_stand_in_models target)
  if(TARGET ${target})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:quillory_stand_in_model_files>)
    add_dependencies(${target} quillory_onnxruntime quillory_test_models)
  endif()
endfunction()

set(QUILLORY_BENCH_MODEL ${QUILLORY_TEST_MODELS_DIR}/bench_embedder.onnx ${QUILLORY_TEST_MODELS_DIR}/bench_text_encoder.onnx)
add_custom_command(OUTPUT ${QUILLORY_BENCH_MODEL}
  COMMAND ${QUILLORY_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_test_models.py ${QUILLORY_TEST_MODELS_DIR} --bench
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make_test_models.py
  COMMENT "Generating the benchmark models" VERBATIM)
add_custom_target(quillory_bench_model DEPENDS ${QUILLORY_BENCH_MODEL})

# Programs that run models or hand out the runtime wait for both.
function(quillory_needs_onnxruntime target)
  if(TARGET ${target})
    add_dependencies(${target} quillory_onnxruntime quillory_test_models)
  endif()
endfunction()

# The program as the end-to-end tests run it with the generated models in its store: the same
# program, verifying against the stand-in table. Never installed or shipped.
if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
  add_executable(quillory_stand_in_models ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(quillory_stand_in_models PRIVATE quillory_app)
  set_target_properties(quillory_stand_in_models PROPERTIES OUTPUT_NAME quillory-stand-in-models)
  quillory_uses_stand_in_models(quillory_stand_in_models)
endif()
