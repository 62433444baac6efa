#pragma once
// An opened library and one file at a time through the import pipeline, copied into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/compute/task.h"
#include "core/import/import_pipeline.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory::testing {

class ImportPipelineTest : public OpenLibraryTest {
 protected:
  ImportEvent run(const std::filesystem::path& source, const std::string& rel, std::int32_t importer_offset_minutes = 0) {
    auto env = std::make_shared<ImportEnv>();
    env->decoders = std::make_shared<const DecoderList>(default_decoders());
    env->importer_offset_minutes = importer_offset_minutes;
    ImportCandidate candidate;
    candidate.placement = placements::Copy{rel};
    candidate.source_path = source;
    auto done = block_on(import_pipeline_run(candidate, library_, env));
    EXPECT_TRUE(done);
    EXPECT_TRUE(*done) << done->error().message();
    return **done;
  }
};

}  // namespace quillory::testing
