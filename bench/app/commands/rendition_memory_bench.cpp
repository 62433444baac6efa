// The viewer's renditions (/quillory-render/<id>?edge=N) against the import, by peak resident
// memory: an 11,500 x 11,500 picture (as a PNG of some hundred KB, as a TIFF, and as an
// interlaced PNG, which is decoded whole), rendered at edge 8192 (the largest a page asks for),
// at the viewer's own 2560 and at a thumbnail's 512, one, 4 and 16 at once, upright or turned,
// and the same files imported in place by one import run. Each case
// runs in a process of its own, so that its peak (VmHWM) is its own. The machine has 8
// cores:
//   taskset -c 0-7 build/bench/bench_rendition_memory
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/asset_decode.h"
#include "core/compute/task.h"
#include "core/editor/export/image_encode.h"
#include "bench/support/import_in_place.h"
#include "core/process/captured_run.h"
#include "tests/support/interlaced_png.h"
#include "platform/system_info.h"

namespace fs = std::filesystem;
using namespace quillory;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t kEdge = 11'500;

double peak_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// A picture of flat bands, which PNG keeps in a few hundred KB however large it is.
void make_samples(const fs::path& folder) {
  fs::create_directories(folder / "library");
  DecodedImage image{std::vector<std::uint8_t>(std::size_t{kEdge} * kEdge * 4), kEdge, kEdge};
  for (std::uint32_t y = 0; y < kEdge; ++y) {
    for (std::uint32_t x = 0; x < kEdge; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t{y} * kEdge + x) * 4];
      p[0] = static_cast<std::uint8_t>((x / 500) * 11);
      p[1] = static_cast<std::uint8_t>((y / 500) * 11);
      p[2] = 128;
      p[3] = 255;
    }
  }
  std::ofstream(folder / "library" / "large.png", std::ios::binary) << png_encode_rgba(image).value();
  testing::write_interlaced_png(folder / "library" / "interlaced.png", image.pixels.data(), kEdge, kEdge);
}

// n renditions of the file at once, as n pages would ask for them, turned by `orientation`.
int render(const fs::path& file, std::uint32_t edge, int n, std::uint32_t orientation) {
  std::atomic<int> failed = 0;
  std::string failure;
  std::mutex mutex;
  auto one = [&]() -> asio::awaitable<void> {
    DecodeSource source{file.parent_path(), file, orientation};
    Result<std::vector<std::uint8_t>, std::string> made = co_await asset_rendition(std::move(source), edge);
    if (!made) {
      ++failed;
      std::lock_guard lock(mutex);
      failure = made.error();
    }
  };
  auto all = [&]() -> asio::awaitable<void> {
    std::vector<Task<void>> started;
    for (int i = 0; i < n; ++i) started.push_back(spawn(one()));
    for (Task<void>& task : started) (void)co_await task.join();
  };
  if (!block_on(all())) ++failed;
  if (!failure.empty()) std::cerr << failure << "\n";
  return failed;
}

// One in-place import of the files; its failures.
int import_files(const fs::path& root, const std::vector<fs::path>& files) {
  fs::create_directories(root / ".quillory");
  auto failure = std::make_shared<std::string>();
  const ImportStats stats = bench::import_in_place_run(
      root, files, root.parent_path() / ("catalog-" + std::to_string(::getpid()) + ".db"), failure);
  fs::remove_all(root / ".quillory");
  if (!failure->empty()) std::cerr << *failure << "\n";
  return static_cast<int>(files.size() - stats.imported_photos);
}

// Runs one case in this process and prints its peak, its time and its failures.
int run_case(const std::vector<std::string>& args) {
  platform::allocator_return_large_blocks();  // as the program sets it at start
  const auto start = SteadyClock::now();
  int failures = 0;
  if (args[0] == "render") {
    const auto orientation = static_cast<std::uint32_t>(args.size() > 4 ? std::stoul(args[4]) : 1);
    failures = render(args[1], static_cast<std::uint32_t>(std::stoul(args[2])), std::stoi(args[3]), orientation);
  }
  if (args[0] == "import") failures = import_files(args[1], {args.begin() + 2, args.end()});
  const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
  std::printf("%.0f %.0f %d\n", peak_mib(), ms, failures);
  return 0;
}

// Runs this program again with `args`, its data segment capped at kCapBytes so that a case that
// runs away fails its allocations instead of taking the machine; its standard output, or none.
constexpr rlim_t kCapBytes = rlim_t{6} << 30;

std::optional<std::string> run_self(const std::vector<std::string>& args) {
  auto run = subprocess_run_captured(ChildCommand{"/proc/self/exe", args}, "bench", std::make_shared<std::atomic<bool>>(false),
                                     std::chrono::minutes(30));
  if (!run || run->exit_code != 0) {
    std::cerr << (run ? run->stderr_bytes : run.error().text) << "\n";
    return std::nullopt;
  }
  return run->stdout_bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--case") {
    const rlimit cap{kCapBytes, kCapBytes};
    ::setrlimit(RLIMIT_DATA, &cap);
    return run_case({args.begin() + 1, args.end()});
  }
  if (!args.empty() && args[0] == "--make") {
    make_samples(args[1]);
    return 0;
  }
  const fs::path folder = fs::temp_directory_path() / ("quillory-rendition-bench-" + std::to_string(::getpid()));
  const std::string png = (folder / "library" / "large.png").string();
  const std::string tiff = (folder / "library" / "large.tif").string();
  const std::string interlaced = (folder / "library" / "interlaced.png").string();
  const auto tiff_made = [&] {
    auto ffmpeg = subprocess_run_captured(
        ChildCommand{"/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-i", png, "-compression_algo", "deflate", tiff}},
        "ffmpeg", std::make_shared<std::atomic<bool>>(false), std::chrono::minutes(10));
    return ffmpeg && ffmpeg->exit_code == 0;
  };
  if (!run_self({"--make", folder.string()}) || !tiff_made()) {
    std::cerr << "the samples could not be made\n";
    return 1;
  }
  for (const std::string& file : {png, tiff, interlaced}) {
    std::printf("%s: %ju bytes\n", file.c_str(), static_cast<std::uintmax_t>(fs::file_size(file)));
  }
  std::printf("cap %ju MiB a case\n", static_cast<std::uintmax_t>(kCapBytes >> 20));
  std::printf("%-34s %10s %10s %9s\n", "case", "peak MiB", "wall ms", "failed");
  const std::string library = (folder / "library").string();
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"import the PNG", {"import", library, png}},
      {"import the TIFF", {"import", library, tiff}},
      {"PNG at edge 8192, 1", {"render", png, "8192", "1"}},
      {"PNG at edge 8192, 4 at once", {"render", png, "8192", "4"}},
      {"PNG at edge 8192, 16 at once", {"render", png, "8192", "16"}},
      {"PNG at edge 2560, 1", {"render", png, "2560", "1"}},
      {"PNG at edge 2560, 4 at once", {"render", png, "2560", "4"}},
      {"PNG at edge 512 (a thumbnail's), 1", {"render", png, "512", "1"}},
      {"TIFF at edge 8192, 1", {"render", tiff, "8192", "1"}},
      {"TIFF at edge 8192, 4 at once", {"render", tiff, "8192", "4"}},
      {"TIFF at edge 2560, 1", {"render", tiff, "2560", "1"}},
      {"TIFF at edge 2560, 16 at once", {"render", tiff, "2560", "16"}},
      {"TIFF at edge 512 (a thumbnail's), 1", {"render", tiff, "512", "1"}},
      {"import the interlaced PNG", {"import", library, interlaced}},
      {"interlaced PNG at edge 8192, 1", {"render", interlaced, "8192", "1"}},
      {"interlaced PNG turned at 8192, 1", {"render", interlaced, "8192", "1", "6"}},
      {"interlaced PNG at edge 8192, 4", {"render", interlaced, "8192", "4"}},
  };
  for (const auto& [name, case_args] : cases) {
    std::vector<std::string> with_flag{"--case"};
    with_flag.insert(with_flag.end(), case_args.begin(), case_args.end());
    const std::optional<std::string> out = run_self(with_flag);
    double peak = 0, ms = 0;
    int failed = -1;
    if (out) std::sscanf(out->c_str(), "%lf %lf %d", &peak, &ms, &failed);
    std::printf("%-34s %10.0f %10.0f %9d\n", name.c_str(), peak, ms, failed);
    std::fflush(stdout);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
