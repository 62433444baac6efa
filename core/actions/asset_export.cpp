#include "core/actions/asset_export.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include "core/actions/asset_source.h"
#include "core/actions/subject_mask_load.h"
#include "core/base/uuid.h"
#include "core/compute/task.h"
#include "core/editor/edit_stack_json.h"
#include "core/editor/export/edited_export.h"
#include "core/library/library.h"
#include "platform/files.h"

namespace quillory {

namespace {

constexpr std::uint8_t kExportJpegQuality = 92;

bool removes_background(const EditStack& stack) {
  for (const EditOp& op : stack.ops) {
    if (std::holds_alternative<BackgroundRemoval>(op)) return true;
  }
  return false;
}

bool png_named(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".png" && path.filename() != ".png";
}

// Everything one asset needs on the blocking pool: the lookup, the destination and the write.
Status<std::string> export_one(const Library& library, const Uuid& id, const std::filesystem::path& folder) {
  Result<std::optional<AssetSource>, LibraryError> loaded = asset_source_load(library, id);
  if (!loaded) return make_unexpected(loaded.error().message());
  if (!*loaded) return make_unexpected(asset_not_found_text(id));
  const AssetSource& asset = **loaded;
  EditStack stack;
  if (asset.edit_stack_json) {
    Result<EditStack, EditStackJsonError> parsed = edit_stack_from_json(*asset.edit_stack_json);
    if (!parsed) return make_unexpected("stored edit stack JSON is malformed: " + parsed.error().display());
    stack = std::move(*parsed);
  }
  const std::string name = export_safe_name(asset.filename);
  if (stack.ops.empty() || asset.kind != AssetKind::Photo) {
    return export_copy_original(library.root, asset.original, unique_destination_path(folder, name));
  }
  const std::filesystem::path destination =
      unique_destination_path(folder, rendered_export_name(name, removes_background(stack)));
  std::optional<SubjectMask> mask;
  if (edit_stack_uses_subject_mask(stack)) {
    Result<SubjectMask, std::string> found = subject_mask_load(library.root, asset.hash);
    if (!found) return make_unexpected(std::move(found.error()));
    mask = std::move(*found);
  }
  const ExportFormat format = png_named(destination) ? ExportFormat::png() : ExportFormat::jpeg(kExportJpegQuality);
  Status<ExportError> rendered =
      edited_export_render(stack, library.root, asset.original, destination, format, asset.orientation, mask ? &*mask : nullptr);
  if (!rendered) return make_unexpected(export_error_display(rendered.error()));
  return {};
}

}  // namespace

asio::awaitable<ExportReport> assets_export(std::shared_ptr<Library> library, std::vector<Uuid> ids,
                                            std::filesystem::path destination) {
  ExportReport report;
  for (const Uuid& id : ids) {
    auto job = [library, id, destination] { return export_one(*library, id, destination); };
    TaskResult<Status<std::string>> done = co_await run_blocking(std::move(job));
    if (!done) {
      report.failed.push_back({id, done.error().text()});
    } else if (!*done) {
      report.failed.push_back({id, std::move(done->error())});
    } else {
      ++report.exported;
    }
  }
  co_return report;
}

Json export_report_json(const ExportReport& report) {
  Json failed = Json::array();
  for (const ExportFailure& failure : report.failed) {
    failed.push_back(Json{{"id", failure.id.to_string()}, {"error", failure.error}});
  }
  Json out = Json::object();
  out["exported"] = report.exported;
  out["failed"] = std::move(failed);
  return out;
}

Status<std::string> export_copy_original(const std::filesystem::path& root, const std::filesystem::path& source,
                                         const std::filesystem::path& destination) {
  auto failure = [&](const std::string& why) {
    return make_unexpected("copying " + source.string() + " to " + destination.string() + ": " + why);
  };
  Result<platform::OpenedBelow, IoError> original = platform::open_regular_below(root, source);
  if (!original) return failure(original.error().text());
  const std::filesystem::path temporary =
      destination.parent_path() / ("." + destination.filename().string() + "." + Uuid::new_v4().to_string() + ".part");
  std::error_code error;
  // The file that was opened, copied through its descriptor: whatever its name leads to by now.
  // A fresh name: copy_file refuses to write through anything already there.
  const std::filesystem::path opened = "/proc/self/fd/" + std::to_string(original->fd.get());
  std::filesystem::copy_file(opened, temporary, std::filesystem::copy_options::none, error);
  if (error) {
    const std::string why = error.message();
    std::filesystem::remove(temporary, error);
    return failure(why);
  }
  if (Status<IoError> moved = platform::rename_no_replace(temporary, destination); !moved) {
    std::filesystem::remove(temporary, error);
    return failure(moved.error().text());
  }
  return {};
}

Status<std::string> export_folder_check(const std::filesystem::path& folder) {
  if (folder.empty()) return make_unexpected(std::string("no destination folder was given"));
  if (!folder.is_absolute()) return make_unexpected(std::string("the destination folder is not an absolute path"));
  return {};
}

namespace {

struct SplitName {
  std::string stem;
  std::optional<std::string> extension;
};

SplitName split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (name == ".." || dot == std::string_view::npos || dot == 0) return {std::string(name), std::nullopt};
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool nothing_at(const std::filesystem::path& path) {
  std::error_code error;
  (void)std::filesystem::symlink_status(path, error);
  return static_cast<bool>(error);
}

}  // namespace

std::string export_safe_name(std::string_view filename) {
  const std::size_t slash = filename.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? filename : filename.substr(slash + 1));
  std::erase(name, '\0');
  if (name.empty() || name == "." || name == "..") return "export";
  return name;
}

std::string rendered_export_name(std::string_view filename, bool removes_background) {
  const SplitName split = split_name(filename);
  const std::string extension = lower(split.extension.value_or(""));
  if (removes_background) return split.stem + ".png";
  if (extension == "png" || extension == "jpg" || extension == "jpeg") return std::string(filename);
  return split.stem + ".jpg";
}

std::filesystem::path unique_destination_path(const std::filesystem::path& dir, std::string_view name) {
  std::filesystem::path candidate = dir / std::string(name);
  if (nothing_at(candidate)) return candidate;
  const SplitName split = split_name(name);
  for (std::uint64_t n = 1;; ++n) {
    std::string numbered = split.stem + " (" + std::to_string(n) + ")";
    if (split.extension) numbered += "." + *split.extension;
    candidate = dir / numbered;
    if (nothing_at(candidate)) return candidate;
  }
}

}  // namespace quillory
