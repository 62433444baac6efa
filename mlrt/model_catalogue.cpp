/*
 * Turns rows of the model file table into ModelSet values that say which files a feature needs,
 * where they go and how they are checked. The per-feature functions pass file names through
 * catalogued to store_set, which adds the model store folder and the runtime package; the map set
 * has its own folder and no runtime. The remaining functions settle the server:
 * model_server_address_check judges a typed address, model_server_override picks between the
 * environment and the saved one, and model_download_url puts the choice in place of the built-in
 * base.
 */
#include "mlrt/model_catalogue.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "core/base/ascii.h"
#include "core/base/panic.h"
#include "core/base/path_text.h"

namespace quillory {

namespace {

// Has no trailing slash, and server_url adds none, so a row's path must bring its own leading
// slash.
constexpr std::string_view kModelServerBase = "https://models.quillory.app";

std::string server_url(std::string_view path) { return std::string(kModelServerBase) + std::string(path); }

// A placeholder has no digest: the download compares against zeros, which no file matches.
constexpr std::string_view kNoDigest = "0000000000000000000000000000000000000000000000000000000000000000";

std::string digest_of(const ModelFileRow& row) {
  return std::string(row.state == ModelFileState::Placeholder ? kNoDigest : row.sha256);
}

ModelSpec catalogued(std::string_view file) {
  const ModelFileRow& row = model_file(file);
  return ModelSpec{std::string(row.file), server_url(row.path), digest_of(row), row.size};
}

// Takes the specs by value so they can be moved out. Without a store folder there is no set, and
// that error goes to the caller unchanged. Going through model_spec_insert keeps file names unique
// even if the list repeats one.
Result<ModelSet, ModelStoreError> store_set(std::vector<ModelSpec> files) {
  auto dir = model_store_dir();
  if (!dir) return make_unexpected(dir.error());
  ModelSet set{*dir, {}, builtin_runtime_package()};
  for (ModelSpec& spec : files) model_spec_insert(set.specs, std::move(spec));
  return set;
}

}  // namespace

const ModelFileRow& model_file(std::string_view file) {
  for (const ModelFileRow& row : model_file_rows()) {
    // The loop variable is a reference, so the caller gets the table's own row and not a copy that
    // dies here.
    if (row.file == file) return row;
  }
  panic("the model file table has no row for " + std::string(file));
}

void model_spec_insert(std::vector<ModelSpec>& specs, ModelSpec spec) {
  auto same = std::find_if(specs.begin(), specs.end(), [&](const ModelSpec& s) { return s.file == spec.file; });
  // Overwriting in place keeps the entry's position, and with it the download order.
  if (same != specs.end()) {
    *same = std::move(spec);
  } else {
    specs.push_back(std::move(spec));
  }
}

std::string runtime_library_file(const ModelSet& set) {
  return set.runtime ? set.runtime->file : std::string(kRuntimeLibraryName);
}

// Built on the first call and shared afterwards; the language makes that first initialisation
// thread-safe. The address and size come from the archive's row, while the library's row supplies
// only the digest of the extracted file. Either row missing panics on that first call.
const RuntimePackage& builtin_runtime_package() {
  static const RuntimePackage package = [] {
    const ModelSpec archive = catalogued(kRuntimeArchiveName);
    return RuntimePackage{
        archive.file,
        archive.url,
        archive.sha256,
        "package/bin/napi-v6/linux/x64/libonnxruntime.so.1",
        std::string(kRuntimeLibraryName),
        digest_of(model_file(kRuntimeLibraryName)),
        archive.size,
        RuntimeArchiveKind::TarGz,
    };
  }();
  return package;
}

Result<ModelSet, ModelStoreError> face_model_set() {
  return store_set({
      catalogued("scrfd_10g_bnkps.onnx"),
      catalogued("glintr100.onnx"),
  });
}

// The det file is needed whatever the packs are, so an empty list still gives a set of one file. A
// repeated pack does no harm: Latin twice pushes three specs, and store_set reduces them to two.
Result<ModelSet, ModelStoreError> ocr_pack_model_set(const std::vector<OcrPack>& packs) {
  std::vector<ModelSpec> files{catalogued("ch_PP-OCRv5_det_mobile.onnx")};
  for (OcrPack pack : packs) {
    switch (pack) {
      case OcrPack::Latin:
        files.push_back(catalogued("latin_PP-OCRv5_rec_mobile.onnx"));
        break;
      case OcrPack::Cjk:
        files.push_back(catalogued("ch_PP-OCRv5_rec_mobile.onnx"));
        break;
      case OcrPack::Cyrillic:
        files.push_back(catalogued("cyrillic_PP-OCRv5_rec_mobile.onnx"));
        break;
    }
  }
  return store_set(std::move(files));
}

Result<ModelSet, ModelStoreError> tag_model_set() {
  return store_set({catalogued(kSceneImageModelFile), catalogued(kSceneTextModelFile)});
}

Result<ModelSet, ModelStoreError> subject_model_set() {
  return store_set({catalogued("BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx")});
}

std::optional<ModelSet> map_pack_model_set() {
  auto base = per_user_folder();
  // Tested before the path is built, since there is no folder to append "map" to.
  if (!base) return std::nullopt;
  return map_pack_model_set_in(*base / "map");
}

ModelSet map_pack_model_set_in(std::filesystem::path dir) {
  // With no runtime package, the downloader skips its runtime step for this set and
  // runtime_library_file falls back to the constant name.
  ModelSet set{std::move(dir), {}, std::nullopt};
  model_spec_insert(set.specs, catalogued("world-basemap.sqlite"));
  return set;
}

std::string model_download_url(const std::string& address, const std::optional<std::string>& override_base) {
  if (!override_base || !address.starts_with(kModelServerBase)) return address;
  // Works on a copy because the trailing slashes are cut from it. The built-in base is 27
  // characters, so substr(27) leaves the path from its leading slash on; an override ending in
  // "//" therefore still joins with a single slash.
  std::string base = *override_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + address.substr(kModelServerBase.size());
}

std::string_view model_server_builtin() { return kModelServerBase; }

std::optional<std::string> server_address_from_environment(const char* variable) {
  const char* value = std::getenv(variable);
  // The null test must come first, as the other two read the string.
  if (value == nullptr || value[0] == '\0' || !utf8_valid(value)) return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate getenv's pointer.
  return std::string(value);
}

std::optional<std::string> model_server_from_environment() { return server_address_from_environment("QUILLORY_MODELS_URL"); }

std::optional<std::string> model_server_override(const std::optional<std::string>& saved) {
  // A variable that is empty or not valid UTF-8 counts as unset here, so the saved address is
  // used.
  if (std::optional<std::string> variable = model_server_from_environment()) return variable;
  return saved;
}

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Whether the parsed address has the part (curl answers a "no such part" code otherwise).
bool has_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  // On success curl allocates the string even though only the code matters here, so it has to be
  // freed; on failure the pointer stays null, which curl_free accepts.
  const CURLUcode code = curl_url_get(url, part, &value, 0);
  curl_free(value);
  return code == CURLUE_OK;
}

std::string part_text(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  // Nothing was allocated on this path, so there is nothing to free. A missing part and an empty
  // one look alike to the caller.
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

}  // namespace

// The longest name the DNS carries; an address in brackets is shorter still.
constexpr std::size_t kLongestServerName = 253;

// Runs from cheap text checks to curl's parser, and the first failing check supplies the sentence
// shown. The order matters: the text must be valid and free of NUL before it is handed over as a C
// string.
Result<std::string, std::string> model_server_address_check(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const std::string address(text);
  if (address.empty()) return make_unexpected(std::string("the address is empty"));
  if (!utf8_valid(address)) return make_unexpected(std::string("the address is not valid text"));
  // curl would read the address only up to it, and the rest would be saved unseen.
  if (address.find('\0') != std::string::npos) return make_unexpected(std::string("the address holds a NUL character"));
  // No scheme is guessed: "mirror-host:8000" is refused rather than taken for something else.
  if (!ascii_istarts_with(address, "http://") && !ascii_istarts_with(address, "https://")) {
    return make_unexpected(address + " does not begin with http:// or https://");
  }
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return make_unexpected(std::string("the address could not be read: out of memory"));
  // With flags of 0 curl adds no default scheme and accepts only schemes it supports.
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0); code != CURLUE_OK) {
    return make_unexpected(address + " is not a web address: " + curl_url_strerror(code));
  }
  const std::string host = part_text(url.get(), CURLUPART_HOST);
  if (host.empty()) return make_unexpected(address + " names no server");
  // The limit itself is allowed: 253 characters pass and 254 are refused. The message gives the
  // length instead of repeating so long a name.
  if (host.size() > kLongestServerName) {
    return make_unexpected("the server's name is " + std::to_string(host.size()) + " characters long; no name is longer than " +
                           std::to_string(kLongestServerName));
  }
  if (has_part(url.get(), CURLUPART_USER) || has_part(url.get(), CURLUPART_PASSWORD)) {
    // It would be kept in the clear in the configuration file.
    return make_unexpected(address + " holds a user name or password");
  }
  if (has_part(url.get(), CURLUPART_QUERY) || has_part(url.get(), CURLUPART_FRAGMENT)) {
    return make_unexpected(address + " holds a query or a fragment, after which no server path can follow");
  }
  // The trimmed text is returned as typed, not as curl would rewrite it. Trailing slashes stay,
  // and model_download_url drops them on use.
  return address;
}

}  // namespace quillory
