#include "core/decode/picture_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/fifo_trap.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

void make_sparse(const fs::path& path, std::uintmax_t size, const std::string& head) {
  std::ofstream(path, std::ios::binary) << head;
  fs::resize_file(path, size);
}

// Each of these would have been read whole before a decoder refused it; now its size, kind or
// first bytes decide, whichever pass reads it.
TEST(PictureFileRead, FilesNoDecoderCouldTakeAreRefusedBeforeTheyAreRead) {
  testing::TempDir dir;
  make_sparse(dir / "huge.jpg", std::uintmax_t{6} << 30, std::string("\xFF\xD8\xFF\xE0", 4));
  make_sparse(dir / "movie.mp4", std::uintmax_t{2} << 30, std::string("\0\0\0\x20" "ftypisom", 12));
  testing::make_fifo(dir / "fifo.jpg");
  // A folder on the way replaced by a link to one outside, where a photo is.
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside" / "photo.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0", 4);
  fs::create_directory(dir / "library");
  fs::create_directory_symlink(dir / "outside", dir / "library" / "2003");
  struct Case {
    std::string file;
    std::string error;
  };
  const Case cases[] = {
      {"huge.jpg", "decode failed: the file holds 6442450944 bytes, more than the 512 MiB a picture may have to be decoded"},
      {"movie.mp4", "decoder unavailable: video decoding is gated behind the import-video feature"},
      {"fifo.jpg", "io error during decode: " + (dir / "fifo.jpg").string() + " is not a regular file"},
      {"library/2003/photo.jpg", "io error during decode: library/2003 is a symbolic link, which is not followed"},
  };
  for (const Case& c : cases) {
    std::optional<Result<std::string, DecodeError>> read;
    ASSERT_TRUE(testing::returns_without_waiting_on(dir / "fifo.jpg", [&] { read = picture_file_read(dir.path(), dir / c.file); }));
    ASSERT_FALSE(*read) << c.file;
    EXPECT_EQ(read->error().text(), c.error);
  }
  // The passes that analyse photos read through it: the text pass words I/O failures as reads.
  const auto text = image_load_for_model(dir.path(), (dir / "fifo.jpg").string(), 1);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "reading " + (dir / "fifo.jpg").string() + ": " + (dir / "fifo.jpg").string() +
                              " is not a regular file");
}

}  // namespace
}  // namespace quillory
