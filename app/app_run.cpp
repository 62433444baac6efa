#include "app/app_run.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

#include "app/boot/boot_state.h"
#include "app/boot/boot_watchdog.h"
#include "app/commands/map_commands.h"
#include "app/commands/rendition_scheme.h"
#include "app/commands/thumbs_commands.h"
#include "app/dispatch/command_call.h"
#include "app/dispatch/command_dispatch.h"
#include "app/opening/library_sync_loop.h"
#include "app/program_arguments.h"
#include "app/services/crash_upload.h"
#include "app/shell/clipboard.h"
#include "app/shell/gtk_native_dialogs.h"
#include "app/shell/gtk_window_host.h"
#include "app/shell/main_thread.h"
#include "app/shell/native_dialogs.h"
#include "app/shell/shell_server.h"
#include "app/shell/window_host.h"
#include "app/state/app_config.h"
#include "app/state/library_state.h"
#include "core/base/panic.h"
#include "core/compute/compute_pools.h"
#include "core/decode/rawlink_loader.h"
#include "core/import/copy_facts.h"
#include "core/jobs/background_activity.h"
#include "core/jobs/background_slot.h"
#include "core/library/device_context.h"
#include "core/observability/crash_reports.h"
#include "core/observability/log.h"
#include "core/observability/panic_hook.h"
#include "core/tags/tag_exchange.h"
#include "core/video/proxy_builds.h"
#include "mlrt/runtime_loader.h"
#include "platform/dynlib.h"
#include "platform/system_info.h"
#include "platform/threads.h"

namespace quillory {
namespace {

constexpr std::string_view kTarget = "quillory::app";

// A display to open windows on, else the run is headless.
bool display_present() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

// The per-user logs and crash folders (the temporary folder stands in when the per-user
// folder cannot be resolved). Nothing is created here.
void panic_hook_install() {
  const std::filesystem::path crash_dir = crash_folder_path();
  panic_hook_setup(crash_dir.parent_path() / "logs", crash_dir);
}

std::shared_ptr<LibraryState> library_state_build() {
  const std::optional<std::filesystem::path> config_path = app_config_path();
  AppConfig config = config_path ? app_config_read(*config_path) : AppConfig{};
  crash_reporting_flag.store(config.crash_reporting_opt_in);
  auto state = std::make_shared<LibraryState>(std::move(config), config_path);
  Result<DeviceContext, LibraryError> context = device_context_build();
  if (context) {
    state->device_context_store(std::make_shared<const DeviceContext>(std::move(*context)));
  } else {
    log_error(kTarget, "no local store: libraries cannot open", {{"error", context.error().message()}});
  }
  state->background_store(std::make_shared<BackgroundSlot>(BackgroundGate::slot()),
                          std::make_shared<BackgroundActivity>(BackgroundGate::activity()));
  return state;
}

gboolean quit_on_signal(gpointer) {
  shell::main_loop_quit();
  return G_SOURCE_CONTINUE;
}

void quit_when_main_closed() { shell::main_loop_quit(); }

}  // namespace

Result<std::filesystem::path, std::string> shell_resource_folder() {
  auto program = platform::executable_path();
  if (!program) return make_unexpected(std::move(program.error()));
  return program->parent_path();
}

void rawlink_startup_path_prepare(const Result<std::filesystem::path, std::string>& resource_folder) {
  if (!resource_folder) {
    log_warn(kTarget, "[raw] resource dir unavailable, bridge discovery falls back: " + resource_folder.error());
    return;
  }
  rawlink_set_startup_path(*resource_folder / "rawlink" / kRawlinkFileName);
}

void app_setup(const std::shared_ptr<LibraryState>& state, const std::shared_ptr<BootState>& boot) {
  // Before the performance mode, whose thread limit is the bridge's first use.
  rawlink_startup_path_prepare(shell_resource_folder());
  performance_mode_apply(state->app_config_get().performance_mode);
  crash_upload_pass_spawn(state);
  library_sync_loop_install();
  tag_results_check_install();
  copy_facts_install();
  boot_watchdog_start(boot);
}

void app_run(int argc, char** argv) {
  std::variant<RunOptions, ProgramExit> arguments = program_arguments_read(argc, argv);
  if (const auto* exit = std::get_if<ProgramExit>(&arguments)) {
    std::fputs(exit->text.c_str(), exit->code == 0 ? stdout : stderr);
    std::fflush(stdout);
    std::exit(exit->code);
  }
  RunOptions options = std::get<RunOptions>(arguments);
  // Before any thread: nothing writes the environment once threads may read it.
  onnx_runtime_environment_set();
  if (!display_present()) options.headless = true;
  platform::set_current_thread_name("main");
  platform::allocator_return_large_blocks();
  panic_hook_install();
  std::shared_ptr<LibraryState> state = library_state_build();
  // The boot steps act on the window host that is installed below; a quit ends the main loop.
  auto boot = std::make_shared<BootState>(nullptr, [] { shell::main_loop_quit(); });
  // The map stores themselves open on the first map command.
  auto map = std::make_shared<MapState>(map_store_paths(), MapStoresOptions{map_upstream_base(), {}, kMapCacheCapacityBytes});
  managed_states_register(ManagedStates{state, boot, map, std::make_shared<VideoProxyBuilds>()});

  if (!options.headless && !gtk_init_check(&argc, &argv)) {
    std::fputs("quillory: no display could be opened, running headless\n", stderr);
    options.headless = true;
  }

  shell::GlibMainThread main_thread;
  shell::ShellServerOptions server_options{&command_dispatch, &main_thread};
  server_options.main_thread_free = &command_main_thread_free;
  Result<std::unique_ptr<shell::ShellServer>, std::string> server = shell::ShellServer::start(std::move(server_options));
  if (!server) panic("error while building Quillory: " + server.error());
  shell::shell_events_attach(server->get());
  thumb_scheme_register(state);
  rendition_scheme_register(state);
  map_scheme_register(map);

  if (options.headless) {
    shell::window_host_install(std::make_unique<shell::HeadlessWindowHost>(options.print_window_events));
    shell::native_dialogs_install(std::make_unique<shell::HeadlessNativeDialogs>());
    shell::clipboard_install(std::make_unique<shell::HeadlessClipboard>());
    for (const shell::WindowLabel window : {shell::WindowLabel::Splash, shell::WindowLabel::Main}) {
      shell::shell_print_line("page " + std::string(shell::window_label_text(window)) + " " +
                              (*server)->page_url(window));
    }
  } else {
    auto windows =
        std::make_unique<shell::GtkWindowHost>(**server, options.print_window_events, &quit_when_main_closed);
    shell::native_dialogs_install(std::make_unique<shell::GtkNativeDialogs>(*windows));
    shell::clipboard_install(std::make_unique<shell::GtkSystemClipboard>());
    shell::window_host_install(std::move(windows));
  }
  app_setup(state, boot);

  g_unix_signal_add(SIGINT, &quit_on_signal, nullptr);
  g_unix_signal_add(SIGTERM, &quit_on_signal, nullptr);
  shell::main_loop_run();

  app_exit_flush(*state);
  shell::shell_events_attach(nullptr);
  server->reset();
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace quillory
