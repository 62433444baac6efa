#pragma once
// The commands of the interface: the declaration of each (its name, whether it runs on the main
// thread or as a task, its parameters in declared order, the managed states it receives and
// whether it answers with JSON or raw bytes), the table of them all and the exact,
// allocation-free lookup of a name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillory {

// The JSON form each interface argument accepts.
enum class ArgType : std::uint8_t {
  Text,
  Uuid,
  Bool,
  U8,
  I32,
  U32,
  I64,
  U64,
  Path,  // a string that holds no NUL
  TextList,
  PathList,
  UuidList,
  JsonValue,  // taken unchanged
  JobKindName,
  ThemeModeName,
  PerformanceModeName,
  BucketGranularityName,
  OcrPackList,
  BootStepName,
  AdoptModeName,
  Record,      // an object or an array, parsed further by the command's owner
  RecordList,  // an array of records
  SmartRuleObject,  // a smart album's rule object, read strictly here and again by the command
  EditStackObject,  // an edit stack in any form its readers accept, read here and again by the command
  Channel,     // a channel reference made by the page: {"channel": <integer>}
};

// What a channel argument carries; None for every other argument.
enum class ChannelMessage : std::uint8_t {
  None,
  BootSnapshot,
  ImportEvent,
  ReconcileEvent,
  ScanEvent,
  DownloadEvent,
  SaveCopyProgress,
  CropBackfillEvent,
};

inline constexpr bool kRequired = false;
inline constexpr bool kOptional = true;

struct ParamDecl {
  std::string_view key;  // camelCase, as the page sends it
  ArgType type;
  bool optional = kRequired;
  ChannelMessage message = ChannelMessage::None;
};

// The managed states (registered once at set-up) that a command receives.
enum class StateKind : std::uint8_t { Library, Boot, Map, VideoProxyBuilds };

struct Injection {
  std::string_view key;  // "state", "libraryState", "library", "boot" or "builds"
  StateKind state;
};

enum class Mode : std::uint8_t { Sync, Async };
enum class Answer : std::uint8_t { JsonText, RawBytes };

struct CommandSpec {
  std::string_view name;
  Mode mode;
  std::span<const ParamDecl> params;
  std::span<const Injection> injected;
  Answer answer;
};

// The member names of an enumeration argument, in their fixed order; empty for other types.
std::span<const std::string_view> arg_type_members(ArgType type);

inline constexpr std::size_t kCommandCount = 123;

std::span<const CommandSpec> command_table();

// Byte-for-byte match: case-sensitive, no trimming, no prefix match. Null when no command has
// that name.
const CommandSpec* command_find(std::string_view name);

// The position of a command in command_table().
std::size_t command_index(const CommandSpec& spec);

}  // namespace quillory
