#pragma once
// One TCP connection to the program's server: HTTP requests until the client closes, or the
// upgrade of /ipc to the page's WebSocket.
#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "core/compute/asio.h"

namespace quillory::shell {

struct ServerCore;

asio::awaitable<void> http_session(std::shared_ptr<ServerCore> core, asio::ip::tcp::socket socket);

}  // namespace quillory::shell
