// Build-time tool: compresses every file of the interface build with brotli and writes the C++
// table that the program serves them from (app/shell/embedded_assets.h). For each HTML page it
// also records the SHA-256 hashes of its inline scripts, which the content-security policy admits.
//
//   quillory_embed_assets <interface build folder> <output .cpp>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Asset {
  std::string path;
  std::string content_type;
  std::string content;
  std::vector<std::uint8_t> brotli;
  std::vector<std::string> script_hashes;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "embed_assets: %s\n", message.c_str());
  std::exit(1);
}

std::string content_type_of(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".html") return "text/html";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  if (ext == ".webp") return "image/webp";
  if (ext == ".woff2") return "font/woff2";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("cannot read " + file.string());
  std::string content(static_cast<std::size_t>(fs::file_size(file)), '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (!in) fail("cannot read " + file.string());
  return content;
}

std::vector<std::uint8_t> compress(const std::string& content, bool text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 64);
  std::size_t size = out.size();
  const auto* input = reinterpret_cast<const std::uint8_t*>(content.data());
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                            text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, content.size(), input,
                            &size, out.data()) == BROTLI_FALSE) {
    fail("brotli could not compress a file");
  }
  out.resize(size);
  return out;
}

std::string sha256_source(std::string_view script) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(script.data(), script.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    fail("SHA-256 failed");
  }
  std::string encoded(4 * ((length + 2) / 3) + 1, '\0');
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
  encoded.resize(static_cast<std::size_t>(written));
  return "sha256-" + encoded;
}

// The bodies of the page's <script> elements that have no src attribute.
std::vector<std::string> inline_script_hashes(const std::string& html) {
  std::vector<std::string> hashes;
  std::size_t at = 0;
  while ((at = html.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = html.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::string_view tag(html.data() + at, tag_end - at);
    const std::size_t close = html.find("</script>", tag_end);
    if (close == std::string::npos) fail("a <script> element is not closed");
    if (tag.find(" src=") == std::string_view::npos) {
      hashes.push_back(sha256_source(std::string_view(html).substr(tag_end + 1, close - tag_end - 1)));
    }
    at = close;
  }
  return hashes;
}

std::vector<Asset> collect(const fs::path& root) {
  std::vector<Asset> assets;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    Asset asset;
    asset.path = "/" + entry.path().lexically_relative(root).generic_string();
    asset.content_type = content_type_of(entry.path());
    asset.content = read_file(entry.path());
    const bool text = asset.content_type.starts_with("text/") || asset.content_type == "image/svg+xml" ||
                      asset.content_type == "application/json";
    asset.brotli = compress(asset.content, text);
    if (asset.content_type == "text/html") asset.script_hashes = inline_script_hashes(asset.content);
    assets.push_back(std::move(asset));
  }
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.path < b.path; });
  return assets;
}

std::string cpp_string_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string table_source(const std::vector<Asset>& assets) {
  std::ostringstream out;
  out << "// Generated by quillory_embed_assets from the interface build; do not edit.\n"
         "#include \"app/shell/embedded_assets.h\"\n\n"
         "namespace quillory {\nnamespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out << "constexpr std::uint8_t kBrotli" << i << "[] = {";
    for (std::size_t b = 0; b < assets[i].brotli.size(); ++b) {
      out << (b % 24 == 0 ? "\n  " : "") << static_cast<unsigned>(assets[i].brotli[b]) << ',';
    }
    out << "\n};\n";
    if (!assets[i].script_hashes.empty()) {
      out << "constexpr std::string_view kHashes" << i << "[] = {";
      for (const auto& hash : assets[i].script_hashes) out << cpp_string_literal(hash) << ", ";
      out << "};\n";
    }
  }
  out << "\nconstexpr EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const Asset& a = assets[i];
    out << "  {" << cpp_string_literal(a.path) << ", " << cpp_string_literal(a.content_type) << ", kBrotli" << i << ", "
        << a.content.size() << "u, ";
    if (a.script_hashes.empty()) out << "{}";
    else out << "kHashes" << i;
    out << "},\n";
  }
  out << "};\n\n}  // namespace\n\n"
         "std::span<const EmbeddedAsset> embedded_asset_table() { return kAssets; }\n\n"
         "}  // namespace quillory\n";
  return out.str();
}

// Written under a temporary name and renamed, so a half-written table never gets compiled.
void write_atomically(const fs::path& target, const std::string& text) {
  fs::create_directories(target.parent_path());
  const fs::path temporary = target.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) fail("cannot write " + temporary.string());
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) fail("cannot rename " + temporary.string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: quillory_embed_assets <interface build folder> <output .cpp>");
  const fs::path root = argv[1];
  std::error_code error;
  if (!fs::is_directory(root, error)) fail("no interface build at " + root.string());
  try {
    const std::vector<Asset> assets = collect(root);
    const bool has_index =
        std::any_of(assets.begin(), assets.end(), [](const Asset& a) { return a.path == "/index.html"; });
    if (!has_index) fail("the interface build has no index.html: " + root.string());
    write_atomically(argv[2], table_source(assets));
  } catch (const fs::filesystem_error& e) {
    fail(e.what());
  }
  return 0;
}
