#pragma once
// Whether a folder lies on a network volume: a probe reports a raw fact about the folder's
// volume and one rule table turns it into the local-or-network decision.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace quillory {

struct VolumeInfo {
  // The mount reports whether it is local (platforms whose mounts carry such a flag).
  struct MountLocal {
    bool is_local;
  };
  // The file-system type number as statfs reports it (what this platform's probe gives).
  struct FileSystemType {
    std::uint32_t type;
  };
  // The folder's canonical path text (platforms with drive letters and share paths).
  struct CanonicalPath {
    std::string text;
  };
  // The question failed; counts as network.
  struct Undetermined {};

  std::variant<MountLocal, FileSystemType, CanonicalPath, Undetermined> fact;
};

class VolumeProbe {
 public:
  virtual ~VolumeProbe() = default;
  // Touches the file system and may block while a share does not answer.
  virtual VolumeInfo probe(const std::filesystem::path& folder) const = 0;
};

// statfs of the folder: FileSystemType, or Undetermined when the call fails. Stateless.
class SystemVolumeProbe final : public VolumeProbe {
 public:
  VolumeInfo probe(const std::filesystem::path& folder) const override;
};

// The rule table: a mount that says it is not local; an SMB, NFS, FUSE, SMB2 or CIFS type
// number; a canonical path that is no drive-letter path; an undetermined volume.
bool volume_info_is_network(const VolumeInfo& info);

bool volume_is_network(const VolumeProbe& probe, const std::filesystem::path& folder);

enum class VolumeKind { Local, Network };

// The text of the field "volume_kind": "local" or "network".
std::string_view volume_kind_text(VolumeKind kind);

}  // namespace quillory
