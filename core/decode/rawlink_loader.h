#pragma once
// The program's side of the RAW bridge library: found at run time from a search list, loaded
// once per process, its exports bound by name at every call. Only plain values cross; the
// library's buffers are copied and handed back at once.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/result.h"
#include "core/compute/compute_pools.h"
#include "core/decode/media_decoder.h"
#include "platform/dynlib.h"

namespace quillory {

inline constexpr const char* kRawlinkFileName = "libquillory_rawlink.so";
inline constexpr const char* kRawlinkPathVariable = "QUILLORY_RAWLINK_PATH";
inline constexpr std::uint32_t kRawlinkExpectedAbi = 3;
// Every call that takes an error buffer gets one of this size, zero-filled.
inline constexpr std::size_t RAWLINK_ERROR_BUFFER_LEN = 512;

struct RawlinkError {
  enum class Kind {
    Missing,       // no library could be loaded, or an export could not be bound
    AbiMismatch,   // the library reports an interface version this program does not accept
    NoDimensions,  // the library's interface cannot report the developed size
    Failed,        // the library reported a failure, or answered something unusable
    Damaged,       // the library found the file's image data missing, cut short or corrupt
  };
  Kind kind = Kind::Failed;
  std::string detail;         // Missing, Failed and Damaged
  std::uint32_t version = 0;  // AbiMismatch and NoDimensions

  static RawlinkError missing(std::string text) { return {Kind::Missing, std::move(text), 0}; }
  static RawlinkError abi_mismatch(std::uint32_t v) { return {Kind::AbiMismatch, {}, v}; }
  static RawlinkError no_dimensions(std::uint32_t v) { return {Kind::NoDimensions, {}, v}; }
  static RawlinkError failed(std::string text) { return {Kind::Failed, std::move(text), 0}; }
  static RawlinkError damaged(std::string text) { return {Kind::Damaged, std::move(text), 0}; }

  std::string text() const;
};

struct RawlinkDimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Where the library may be, in the order tried.
struct RawlinkSearch {
  std::optional<std::filesystem::path> startup_path;  // from the shell's set-up
  std::optional<std::string> env_path;                 // the value of QUILLORY_RAWLINK_PATH
  std::optional<std::filesystem::path> executable;     // the program's own file
};
std::vector<std::filesystem::path> rawlink_candidates(const RawlinkSearch& search);

// One loading attempt and the calls through its result. The process-wide functions below use
// one of these, made on first use; tests make their own.
class RawlinkBridge {
 public:
  // Tries the candidates in order; the first that loads wins. The interface version is not
  // looked at here.
  static RawlinkBridge load(const std::vector<std::filesystem::path>& candidates);

  Result<DecodedImage, RawlinkError> decode(Bytes bytes) const;
  Result<std::vector<std::uint8_t>, RawlinkError> preview(Bytes bytes) const;
  Result<RawlinkDimensions, RawlinkError> dimensions(Bytes bytes) const;
  Status<RawlinkError> set_thread_limit(std::size_t threads) const;
  // The library's interface version when it is one this program accepts (2 or 3).
  Result<std::uint32_t, RawlinkError> check_abi() const;

 private:
  explicit RawlinkBridge(std::variant<platform::DynamicLibrary, std::string> library)
      : library_(std::move(library)) {}
  Result<const platform::DynamicLibrary*, RawlinkError> ready() const;
  template <class Fn>
  Result<Fn, RawlinkError> bind(const char* name) const;
  // Copies a buffer the library returned and hands it back with its exact length.
  Result<std::vector<std::uint8_t>, RawlinkError> take_buffer(std::uint8_t* ptr,
                                                              std::uint64_t len) const;

  // The loaded library, or the text that says why none could be loaded.
  std::variant<platform::DynamicLibrary, std::string> library_;
};

// The path the shell's set-up prepares from its resource folder; tried first. Only the first
// call counts, and only before the first RAW operation.
void rawlink_set_startup_path(std::filesystem::path path);

// The process's bridge, loaded on first use from the search list.
const RawlinkBridge& rawlink_process_bridge();

Result<RawlinkDimensions, RawlinkError> rawlink_dimensions(Bytes bytes);
// Hands the decode thread limit to the bridge (0 counts as 1); the error is the displayed text
// of the failure (the bridge is missing, or refuses).
Status<std::string> rawlink_set_thread_limit(std::size_t threads);

// The performance mode reaches both the compute pools and the RAW bridge's decode threads.
// Resizes, then hands the foreground thread count to the RAW bridge as its decode thread
// limit; a bridge that cannot take it is only logged. Never fails.
void performance_mode_apply(ComputePools& pools, PerformanceMode mode);
void performance_mode_apply(PerformanceMode mode);

}  // namespace quillory
