/*
 * Makes the random secrets of a launch, maps a presented token back to its window, and converts
 * window labels to and from text.
 */
#include "app/shell/launch_tokens.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>

#include "core/base/panic.h"

namespace quillory::shell {
namespace {

std::string random_hex() {
  std::array<unsigned char, 32> bytes{};
  // Any result but 1 means the buffer may not be random, so start-up ends here rather than going
  // on with the zeroed bytes as a secret.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    panic("the system gives no random bytes for the launch secrets");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // High half first: the byte 0xaf becomes "af", so 32 bytes give 64 characters.
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return text;
}

}  // namespace

LaunchTokens launch_tokens_new() {
  return LaunchTokens{random_hex(), random_hex(), random_hex()};
}

const std::string& window_token(const LaunchTokens& tokens, WindowLabel window) {
  return window == WindowLabel::Splash ? tokens.splash_token : tokens.main_token;
}

// The sizes must match before the bytes are compared, because the comparison reads expected.size()
// bytes from both. An empty expected secret matches nothing, not even an empty token.
bool secret_equals(std::string_view expected, std::string_view given) {
  return !expected.empty() && expected.size() == given.size() &&
         CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

std::optional<WindowLabel> window_of_token(const LaunchTokens& tokens, std::string_view token) {
  if (secret_equals(tokens.splash_token, token)) return WindowLabel::Splash;
  if (secret_equals(tokens.main_token, token)) return WindowLabel::Main;
  return std::nullopt;
}

std::string_view window_label_text(WindowLabel window) {
  return window == WindowLabel::Splash ? "splash" : "main";
}

// The reverse of window_label_text, matched exactly and in lower case; any other text gives no
// window.
std::optional<WindowLabel> window_label_parse(std::string_view text) {
  if (text == "splash") return WindowLabel::Splash;
  if (text == "main") return WindowLabel::Main;
  return std::nullopt;
}

}  // namespace quillory::shell
