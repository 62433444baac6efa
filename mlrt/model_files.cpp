#include "mlrt/model_catalogue.h"

namespace quillory {

namespace {

constexpr ModelFileRow kRows[] = {
#include "model_files.inc"
};

}  // namespace

std::span<const ModelFileRow> model_file_rows() { return kRows; }

}  // namespace quillory
