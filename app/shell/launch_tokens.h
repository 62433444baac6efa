#pragma once
// The secrets of one launch: the session secret that the pages' cookie carries and one token
// per window, which tells the server which window a socket or a page request belongs to.
// Fresh random values every start; never written anywhere but the windows' start URLs.
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/invoked_call.h"

namespace quillory::shell {

struct LaunchTokens {
  std::string session_secret;
  std::string splash_token;
  std::string main_token;
};

// 32 random bytes each, as lower-case hex; panics when the system has no randomness to give.
LaunchTokens launch_tokens_new();

const std::string& window_token(const LaunchTokens& tokens, WindowLabel window);

// The window whose token this is, compared in constant time.
std::optional<WindowLabel> window_of_token(const LaunchTokens& tokens, std::string_view token);

// Constant-time comparison of two secrets.
bool secret_equals(std::string_view expected, std::string_view given);

std::string_view window_label_text(WindowLabel window);
std::optional<WindowLabel> window_label_parse(std::string_view text);

}  // namespace quillory::shell
