#include "core/observability/panic_hook.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "core/observability/crash_reports.h"
#include "core/observability/log.h"
#include "platform/threads.h"

namespace quillory {

namespace {

struct InstalledPanicHook {
  std::filesystem::path panic_log;
  std::filesystem::path crash_dir;
  PanicHook previous;
};

// Set once at start-up and never freed: a panic may come from any thread at any time.
std::atomic<const InstalledPanicHook*> g_installed{nullptr};

std::string location_text(const std::source_location& location) {
  // Uncaught exceptions carry no place of their own.
  if (location.file_name() == nullptr || *location.file_name() == '\0') return "<unknown>:0:0";
  return std::string(location.file_name()) + ":" + std::to_string(location.line()) + ":" +
         std::to_string(location.column());
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void append_to_panic_log(const std::filesystem::path& panic_log, std::string_view block) {
  std::error_code ignored;
  std::filesystem::create_directories(panic_log.parent_path(), ignored);
  const int fd = ::open(panic_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  write_all(fd, block);
  ::close(fd);
}

// C++ has no run-time hook of its own to hand over to; this stands in for one and tells
// whoever watches the terminal.
void report_to_stderr(std::string_view thread, std::string_view location, std::string_view payload) {
  const std::string text =
      "thread '" + std::string(thread) + "' panicked at " + std::string(location) + ":\n" + std::string(payload) + "\n";
  write_all(STDERR_FILENO, text);
}

// An exception that no code caught takes the panic path, with what() as its text.
[[noreturn]] void on_terminate() {
  std::string text = "terminate called without an active exception";
  bool is_text = true;
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      text = e.what();
    } catch (const std::string& s) {
      text = s;
    } catch (const char* s) {
      text = s;
    } catch (...) {
      is_text = false;
    }
  }
  panic_with(PanicInfo{text, is_text, std::source_location{}});
}

// Each record is worth having without the others: a failed step does not stop the next.
__attribute__((noinline)) void record_panic(const PanicInfo& info, const InstalledPanicHook* installed, bool tell_stderr) {
  const std::string& thread = platform::current_thread_name();
  const std::string location = location_text(info.location);
  const std::string_view payload = info.message_is_text ? info.message : "non-string panic payload";
  const std::string block =
      panic_block_format(crash_clock_unix_seconds(), thread, location, payload, backtrace_short(2));
  log_error("panic", block);
  if (installed != nullptr) {
    append_to_panic_log(installed->panic_log, block);
    if (crash_reporting_flag.load()) {
      (void)crash_report_write(installed->crash_dir, crash_report_json(block, crash_clock_unix_seconds()));
    }
  }
  if (tell_stderr) report_to_stderr(thread, location, payload);
}

}  // namespace

std::string panic_block_format(std::uint64_t secs, std::string_view thread_name, std::string_view location,
                               std::string_view payload, std::string_view backtrace) {
  std::string block = "==== panic at unix " + std::to_string(secs) + " ====\n";
  block += "thread '";
  block += thread_name;
  block += "' panicked at ";
  block += location;
  block += ":\n";
  block += payload;
  block += "\nbacktrace:\n";
  block += backtrace;
  block += '\n';
  return block;
}

void panic_hook_setup(const std::filesystem::path& logs_dir, const std::filesystem::path& crash_dir) {
  PanicHook previous = panic_hook_install(&panic_hook);
  const InstalledPanicHook* earlier = g_installed.load();
  // Set up twice, the hook must not hand over to itself.
  if (previous == &panic_hook) previous = earlier != nullptr ? earlier->previous : nullptr;
  g_installed.store(new InstalledPanicHook{logs_dir / "panic.log", crash_dir, previous});
  std::set_terminate(&on_terminate);
}

void panic_hook(const PanicInfo& info) {
  const InstalledPanicHook* installed = g_installed.load();
  const PanicHook previous = installed != nullptr ? installed->previous : nullptr;
  // A failure while recording must not stop the panic from taking its course.
  try {
    record_panic(info, installed, previous == nullptr);
  } catch (...) {
  }
  if (previous != nullptr) previous(info);
}

namespace {

constexpr int kMaxFrames = 64;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// backtrace_symbols gives "binary(mangled+0x2c) [0x...]"; the short form keeps the demangled
// function and its offset, or the whole text when the frame has no symbol name.
std::string frame_text(std::string_view symbol) {
  const auto open = symbol.find('(');
  const auto plus = symbol.find('+', open == std::string_view::npos ? 0 : open);
  const auto close = symbol.find(')', plus == std::string_view::npos ? 0 : plus);
  if (open == std::string_view::npos || plus == std::string_view::npos ||
      close == std::string_view::npos || plus == open + 1) {
    return std::string(symbol);
  }
  const std::string mangled(symbol.substr(open + 1, plus - open - 1));
  int status = 0;
  std::unique_ptr<char, FreeDeleter> demangled(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status));
  std::string text = status == 0 && demangled ? std::string(demangled.get()) : mangled;
  text += ' ';
  text += symbol.substr(plus + 1, close - plus - 1);
  return text;
}

}  // namespace

__attribute__((noinline)) std::string backtrace_short(int skip) {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  std::unique_ptr<char*, FreeDeleter> symbols(::backtrace_symbols(frames, count));
  std::string text;
  const int first = 1 + skip;  // this function's own frame
  for (int i = first; i < count; ++i) {
    if (!text.empty()) text += '\n';
    text += "  " + std::to_string(i - first) + ": ";
    text += symbols ? frame_text(symbols.get()[i]) : "<no symbol>";
  }
  return text;
}

}  // namespace quillory
