#include "tests/core/video/video_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/process/captured_run.h"

namespace quillory::testing {

std::optional<std::filesystem::path> system_ffmpeg() {
  std::error_code ec;
  if (std::filesystem::is_regular_file("/usr/bin/ffmpeg", ec)) return std::filesystem::path("/usr/bin/ffmpeg");
  return std::nullopt;
}

bool make_clip(const std::filesystem::path& ffmpeg, const std::filesystem::path& out, const std::string& size,
               const std::string& video_codec, double seconds, const std::string& audio_codec) {
  ChildCommand command{ffmpeg, {"-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=10"}};
  if (!audio_codec.empty()) command.args.insert(command.args.end(), {"-f", "lavfi", "-i", "sine=frequency=440"});
  command.args.insert(command.args.end(), {"-t", std::to_string(seconds), "-c:v", video_codec, "-pix_fmt", "yuv420p"});
  if (!audio_codec.empty()) command.args.insert(command.args.end(), {"-c:a", audio_codec});
  command.args.push_back(out.string());
  auto run = subprocess_run_captured(command, out.string(), std::make_shared<std::atomic<bool>>(false),
                                     std::chrono::seconds(60));
  return run && run->exit_code == 0;
}

void write_script(const std::filesystem::path& path, const std::string& body) {
  {
    std::ofstream out(path);
    out << "#!/bin/sh\n" << body;
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

VideoInput video_opened(const std::filesystem::path& file) {
  auto opened = video_input_open_below(file.parent_path(), file);
  EXPECT_TRUE(opened) << opened.error();
  return opened ? std::move(*opened) : VideoInput{};
}

}  // namespace quillory::testing
