#include "core/decode/rawlink_loader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <system_error>

#include "core/base/path_text.h"
#include "core/compute/compute_pools.h"
#include "core/observability/log.h"
#include "rawlink/quillory_rawlink.h"

namespace quillory {
namespace {

using ErrorBuffer = std::array<char, RAWLINK_ERROR_BUFFER_LEN>;

// The text before the first zero byte (repaired where the library's cut fell inside a
// character); without any text, the status alone.
std::string rawlink_error_text(std::int32_t status, const ErrorBuffer& buffer) {
  const void* end = std::memchr(buffer.data(), 0, buffer.size());
  if (end != nullptr && end != buffer.data()) {
    const auto len = static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data());
    return utf8_lossy(std::string_view(buffer.data(), len));
  }
  return "bridge error code " + std::to_string(status);
}

// A failure status as its error: damaged image data apart from every other failure.
RawlinkError status_error(std::int32_t status, const ErrorBuffer& buffer) {
  std::string text = rawlink_error_text(status, buffer);
  if (status == QUILLORY_RAWLINK_DAMAGED) return RawlinkError::damaged(std::move(text));
  return RawlinkError::failed(std::move(text));
}

std::string join_notes(const std::vector<std::string>& notes) {
  std::string joined;
  for (const std::string& note : notes) {
    if (!joined.empty()) joined += ", ";
    joined += note;
  }
  return joined;
}

}  // namespace

std::string RawlinkError::text() const {
  switch (kind) {
    case Kind::Missing:
      return "RAW decoder component is missing: " + detail;
    case Kind::AbiMismatch:
      return "RAW decoder component has ABI version " + std::to_string(version) + ", expected " +
             std::to_string(kRawlinkExpectedAbi);
    case Kind::NoDimensions:
      return "RAW decoder component (ABI " + std::to_string(version) +
             ") cannot report the developed size";
    case Kind::Failed:
    case Kind::Damaged:
      return detail;
  }
  return detail;
}

std::vector<std::filesystem::path> rawlink_candidates(const RawlinkSearch& search) {
  std::vector<std::filesystem::path> candidates;
  if (search.startup_path) candidates.push_back(*search.startup_path);
  if (search.env_path) candidates.emplace_back(*search.env_path);
  if (search.executable) {
    const std::filesystem::path folder = search.executable->parent_path();
    candidates.push_back(folder / kRawlinkFileName);
    candidates.push_back(folder / "../Resources/rawlink" / kRawlinkFileName);
  }
  return candidates;
}

RawlinkBridge RawlinkBridge::load(const std::vector<std::filesystem::path>& candidates) {
  std::vector<std::string> notes;
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(candidate, ec);
    if (ec || !std::filesystem::exists(st)) {
      notes.push_back(path_text(candidate) + " (not found)");
      continue;
    }
    auto library = platform::DynamicLibrary::open(candidate);
    if (library) return RawlinkBridge(std::move(*library));
    notes.push_back(path_text(candidate) + " (" + library.error() + ")");
  }
  return RawlinkBridge("no loadable bridge at [" + join_notes(notes) + "]");
}

Result<const platform::DynamicLibrary*, RawlinkError> RawlinkBridge::ready() const {
  if (const auto* why = std::get_if<std::string>(&library_)) {
    return make_unexpected(RawlinkError::missing(*why));
  }
  return &std::get<platform::DynamicLibrary>(library_);
}

template <class Fn>
Result<Fn, RawlinkError> RawlinkBridge::bind(const char* name) const {
  auto library = ready();
  if (!library) return make_unexpected(library.error());
  auto address = (*library)->symbol(name);
  if (!address) {
    return make_unexpected(RawlinkError::missing("bridge symbol lookup failed: " + address.error()));
  }
  return reinterpret_cast<Fn>(*address);
}

Result<std::uint32_t, RawlinkError> RawlinkBridge::check_abi() const {
  auto abi_version = bind<quillory_rawlink_abi_version_fn>("quillory_rawlink_abi_version");
  if (!abi_version) return make_unexpected(abi_version.error());
  const std::uint32_t version = (*abi_version)();
  if (version != 2 && version != 3) return make_unexpected(RawlinkError::abi_mismatch(version));
  return version;
}

Result<std::vector<std::uint8_t>, RawlinkError> RawlinkBridge::take_buffer(
    std::uint8_t* ptr, std::uint64_t len) const {
  auto free_fn = bind<quillory_rawlink_free_buffer_fn>("quillory_rawlink_free_buffer");
  if (!free_fn) return make_unexpected(free_fn.error());
  if (ptr == nullptr) {
    if (len == 0) return std::vector<std::uint8_t>{};
    return make_unexpected(RawlinkError::failed("bridge returned no buffer for " +
                                                std::to_string(len) + " bytes"));
  }
  std::vector<std::uint8_t> copy(ptr, ptr + len);
  (*free_fn)(ptr, len);
  return copy;
}

Result<DecodedImage, RawlinkError> RawlinkBridge::decode(Bytes bytes) const {
  if (auto abi = check_abi(); !abi) return make_unexpected(abi.error());
  auto decode_fn = bind<quillory_rawlink_decode_fn>("quillory_rawlink_decode");
  if (!decode_fn) return make_unexpected(decode_fn.error());
  std::uint8_t* out_ptr = nullptr;
  std::uint64_t out_len = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ErrorBuffer err{};
  const std::int32_t status = (*decode_fn)(bytes.data(), bytes.size(), &out_ptr, &out_len, &width,
                                           &height, err.data(), err.size());
  if (status != 0) return make_unexpected(status_error(status, err));
  auto pixels = take_buffer(out_ptr, out_len);
  if (!pixels) return make_unexpected(pixels.error());
  // width * 4 * height in 64 bits; a 32-bit width and height times 4 cannot overflow it.
  const std::uint64_t needed = std::uint64_t{width} * 4 * std::uint64_t{height};
  if (needed > out_len) {
    return make_unexpected(RawlinkError::failed("bridge returned a malformed " +
                                                std::to_string(width) + "x" +
                                                std::to_string(height) + " buffer"));
  }
  // Pixels past width x height (a longer buffer than needed) are not part of the picture.
  pixels->resize(static_cast<std::size_t>(needed));
  return DecodedImage{std::move(*pixels), width, height};
}

Result<std::vector<std::uint8_t>, RawlinkError> RawlinkBridge::preview(Bytes bytes) const {
  if (auto abi = check_abi(); !abi) return make_unexpected(abi.error());
  auto preview_fn = bind<quillory_rawlink_preview_fn>("quillory_rawlink_preview");
  if (!preview_fn) return make_unexpected(preview_fn.error());
  std::uint8_t* out_ptr = nullptr;
  std::uint64_t out_len = 0;
  ErrorBuffer err{};
  const std::int32_t status =
      (*preview_fn)(bytes.data(), bytes.size(), &out_ptr, &out_len, err.data(), err.size());
  if (status != 0) return make_unexpected(status_error(status, err));
  return take_buffer(out_ptr, out_len);
}

Result<RawlinkDimensions, RawlinkError> RawlinkBridge::dimensions(Bytes bytes) const {
  auto abi = check_abi();
  if (!abi) return make_unexpected(abi.error());
  if (*abi == 2) return make_unexpected(RawlinkError::no_dimensions(*abi));
  auto dimensions_fn = bind<quillory_rawlink_dimensions_fn>("quillory_rawlink_dimensions");
  if (!dimensions_fn) return make_unexpected(dimensions_fn.error());
  RawlinkDimensions size;
  ErrorBuffer err{};
  const std::int32_t status = (*dimensions_fn)(bytes.data(), bytes.size(), &size.width,
                                               &size.height, err.data(), err.size());
  if (status != 0) return make_unexpected(status_error(status, err));
  return size;
}

Status<RawlinkError> RawlinkBridge::set_thread_limit(std::size_t threads) const {
  if (auto abi = check_abi(); !abi) return make_unexpected(abi.error());
  auto limit_fn = bind<quillory_rawlink_set_thread_limit_fn>("quillory_rawlink_set_thread_limit");
  if (!limit_fn) return make_unexpected(limit_fn.error());
  constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
  const auto asked = static_cast<std::uint32_t>(threads == 0 ? 1 : std::min(threads, kMost));
  const std::int32_t status = (*limit_fn)(asked);
  if (status != 0) {
    return make_unexpected(RawlinkError::failed("the RAW bridge refused a pool of " +
                                                std::to_string(threads) + " threads (code " +
                                                std::to_string(status) + ")"));
  }
  return {};
}

namespace {

struct ProcessBridge {
  std::mutex mutex;
  std::optional<std::filesystem::path> startup_path;
  const RawlinkBridge* bridge = nullptr;
};

ProcessBridge& process_bridge() {
  static ProcessBridge* state = new ProcessBridge();  // the library stays loaded until exit
  return *state;
}

RawlinkSearch process_search(const ProcessBridge& state) {
  RawlinkSearch search;
  search.startup_path = state.startup_path;
  if (const char* env = std::getenv(kRawlinkPathVariable)) search.env_path = env;
  if (auto exe = platform::executable_path()) search.executable = std::move(*exe);
  return search;
}

}  // namespace

// Loads once, on first use; concurrent first callers wait and then see the same result.
const RawlinkBridge& rawlink_process_bridge() {
  static const RawlinkBridge* bridge = [] {
    ProcessBridge& state = process_bridge();
    std::lock_guard lock(state.mutex);
    state.bridge = new RawlinkBridge(RawlinkBridge::load(rawlink_candidates(process_search(state))));
    return state.bridge;
  }();
  return *bridge;
}

void rawlink_set_startup_path(std::filesystem::path path) {
  ProcessBridge& state = process_bridge();
  std::lock_guard lock(state.mutex);
  if (state.bridge == nullptr && !state.startup_path) state.startup_path = std::move(path);
}

Result<RawlinkDimensions, RawlinkError> rawlink_dimensions(Bytes bytes) {
  return rawlink_process_bridge().dimensions(bytes);
}

Status<std::string> rawlink_set_thread_limit(std::size_t threads) {
  auto set = rawlink_process_bridge().set_thread_limit(threads);
  if (!set) return make_unexpected(set.error().text());
  return {};
}

void performance_mode_apply(ComputePools& pools, PerformanceMode mode) {
  pools.resize(mode);
  const unsigned decode_threads = pools.budget().foreground_threads;
  auto handed = rawlink_set_thread_limit(decode_threads);
  if (!handed) {
    log_info("quillory::compute", "the RAW bridge keeps its own thread count",
             {{"error", handed.error()}});
  }
}

void performance_mode_apply(PerformanceMode mode) { performance_mode_apply(compute_pools(), mode); }

}  // namespace quillory
