#pragma once
// The base folders the program keeps its files in, from the XDG base-directory rules: each is
// the variable's value when it holds an absolute path, else its default below the home folder.
// None of them is created here. Nothing (no value) means the folder cannot be resolved.
#include <filesystem>
#include <optional>

namespace quillory::platform {

// The user's profile folder: $HOME, else the password database's entry for this user.
std::optional<std::filesystem::path> home_dir();
// Per-user files: $XDG_CONFIG_HOME, default ~/.config.
std::optional<std::filesystem::path> user_config_base_dir();
// Per-computer files: $XDG_DATA_HOME, default ~/.local/share.
std::optional<std::filesystem::path> local_data_base_dir();
// Caches: $XDG_CACHE_HOME, default ~/.cache.
std::optional<std::filesystem::path> cache_base_dir();

}  // namespace quillory::platform
