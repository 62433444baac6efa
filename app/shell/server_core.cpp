/*
 * Tracks open connections and page sockets for the whole server under one mutex. Pages are held
 * weakly, so being listed does not keep a page alive.
 */
#include "app/shell/server_core.h"

#include <sys/socket.h>

#include <algorithm>

#include "app/shell/page_socket.h"

namespace quillory::shell {

std::uint64_t ServerCore::connection_add(int descriptor) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_connection_++;
  connections_.emplace_back(id, descriptor);
  // stop sets the flag and walks the list under this same lock, so a connection is either listed
  // in time for that walk or shut down here.
  if (stopped.load()) ::shutdown(descriptor, SHUT_RDWR);
  return id;
}

void ServerCore::connection_remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(connections_, [id](const auto& entry) { return entry.first == id; });
}

void ServerCore::page_add(const std::shared_ptr<PageSocket>& page) {
  std::lock_guard lock(mutex_);
  // Entries of ended pages are swept out only here, when another page is added.
  std::erase_if(pages_, [](const std::weak_ptr<PageSocket>& entry) { return entry.expired(); });
  pages_.push_back(page);
}

void ServerCore::broadcast_text(WindowLabel window, const std::string& text) {
  std::vector<std::shared_ptr<PageSocket>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const std::weak_ptr<PageSocket>& entry : pages_) {
      if (std::shared_ptr<PageSocket> page = entry.lock(); page && page->window() == window) {
        targets.push_back(std::move(page));
      }
    }
  }
  // Sent after mutex_ is released, because each send_text takes the page's own lock.
  for (const std::shared_ptr<PageSocket>& page : targets) page->send_text(text);
}

void ServerCore::stop() {
  std::lock_guard lock(mutex_);
  stopped.store(true);
  // shutdown(2) is safe from any thread and wakes the pending accept or read of each one.
  for (const auto& [id, descriptor] : connections_) ::shutdown(descriptor, SHUT_RDWR);
}

}  // namespace quillory::shell
