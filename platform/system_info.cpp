#include "platform/system_info.h"

#include <array>
#include <climits>
#include <fstream>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <thread>
#include <unistd.h>

#include "core/base/path_text.h"

namespace quillory::platform {

unsigned logical_processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::thread::hardware_concurrency();
}

std::uint64_t total_memory_bytes() {
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return 0;
  const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
  return static_cast<std::uint64_t>(info.totalram) * unit;
}

namespace {
// Above this, a block is mapped on its own; below it, arenas serve as before.
constexpr int kOwnPagesFromBytes = 1 << 20;
}  // namespace

void allocator_return_large_blocks() {
  // A fixed threshold also stops glibc from raising it after each large free, which is what
  // let decoded pictures pile up in the arenas.
  ::mallopt(M_MMAP_THRESHOLD, kOwnPagesFromBytes);
}

void release_free_memory() { ::malloc_trim(0); }

std::size_t release_read_pages(std::uint8_t* block, std::size_t released, std::size_t read) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(block);
  // Only pages wholly inside: the first and the last may hold the allocator's bytes or another
  // block's.
  const std::uintptr_t first = (base + released + page - 1) / page * page;
  const std::uintptr_t last = (base + read) / page * page;
  if (last <= first) return released;
  // Not MADV_FREE, which gives them back only when the system runs short.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  return last - base;
}

namespace {

std::optional<std::string> kernel_host_name() {
  std::array<char, HOST_NAME_MAX + 1> buffer{};
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return std::nullopt;
  return std::string(buffer.data());
}

std::optional<std::string> static_host_name() {
  std::ifstream file("/etc/hostname");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  const auto end = line.find_last_not_of(" \t\r");
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

}  // namespace

std::string first_usable_host_name(std::span<const std::optional<std::string>> candidates) {
  for (const auto& name : candidates) {
    if (name && !name->empty() && utf8_valid(*name)) return *name;
  }
  return "LocalHost";
}

std::string computer_name() {
  const std::array<std::optional<std::string>, 2> candidates = {kernel_host_name(),
                                                                static_host_name()};
  return first_usable_host_name(candidates);
}

}  // namespace quillory::platform
