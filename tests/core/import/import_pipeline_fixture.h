#pragma once
// An opened library and one file at a time through the import pipeline, copied into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/import/import_pipeline.h"
#include "core/video/ffmpeg_run.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory::testing {

// Half a second of ffmpeg's test picture in the given container, with the extra arguments.
inline void make_clip(const std::filesystem::path& out, const std::string& container,
                      std::vector<std::string> extra = {}) {
  const auto ffmpeg = ffmpeg_locate();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  std::filesystem::create_directories(out.parent_path());
  std::vector<std::string> args = {"-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-t", "0.5",
                                   "-c:v", "mpeg4", "-f", container};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(out.string());
  const auto made = ffmpeg_run_captured(ChildCommand{*ffmpeg, args}, out.filename().string());
  ASSERT_TRUE(made && made->exit_code == 0);
}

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
