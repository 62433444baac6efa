#include "core/library/volume_probe.h"

#include <algorithm>
#include <array>

#include "platform/volume.h"

namespace quillory {
namespace {

// statfs magic numbers of network file systems: SMB, NFS, FUSE, SMB2, CIFS.
constexpr std::array<std::uint32_t, 5> kNetworkFileSystems = {0x517B, 0x6969, 0x65735546, 0xFE534D42,
                                                              0xFF534D42};

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_drive_letter_path(std::string_view text) {
  constexpr std::string_view kVerbatimPrefix = "\\\\?\\";
  if (text.starts_with(kVerbatimPrefix)) text.remove_prefix(kVerbatimPrefix.size());
  return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':';
}

struct NetworkRule {
  bool operator()(const VolumeInfo::MountLocal& m) const { return !m.is_local; }
  bool operator()(const VolumeInfo::FileSystemType& f) const {
    return std::find(kNetworkFileSystems.begin(), kNetworkFileSystems.end(), f.type) != kNetworkFileSystems.end();
  }
  bool operator()(const VolumeInfo::CanonicalPath& c) const { return !is_drive_letter_path(c.text); }
  bool operator()(const VolumeInfo::Undetermined&) const { return true; }
};

}  // namespace

VolumeInfo SystemVolumeProbe::probe(const std::filesystem::path& folder) const {
  if (const auto type = platform::file_system_type(folder)) return VolumeInfo{VolumeInfo::FileSystemType{*type}};
  return VolumeInfo{VolumeInfo::Undetermined{}};
}

bool volume_info_is_network(const VolumeInfo& info) { return std::visit(NetworkRule{}, info.fact); }

bool volume_is_network(const VolumeProbe& probe, const std::filesystem::path& folder) {
  return volume_info_is_network(probe.probe(folder));
}

std::string_view volume_kind_text(VolumeKind kind) { return kind == VolumeKind::Network ? "network" : "local"; }

}  // namespace quillory
