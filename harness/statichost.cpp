#include "statichost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace harness {

namespace {

// The configuration: one process (no master, no workers: it runs as the
// caller, and reads what the caller can), in the foreground, its logs on its
// standard error, its temporary files in its own folder.
std::string configuration(const std::filesystem::path& own, const std::string& folder, int port)
{
    const std::string prefix = own.string();
    return R"(daemon off;
master_process off;
pid )" + prefix +
        R"(/nginx.pid;
error_log stderr notice;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  types { application/manifest+json webmanifest; }
  default_type application/octet-stream;
  access_log off;
  client_body_temp_path )" +
        prefix + R"(/body;
  proxy_temp_path )" +
        prefix + R"(/proxy;
  fastcgi_temp_path )" +
        prefix + R"(/fastcgi;
  uwsgi_temp_path )" +
        prefix + R"(/uwsgi;
  scgi_temp_path )" +
        prefix + R"(/scgi;
  gzip on;
  gzip_vary on;
  gzip_types text/css application/javascript text/javascript application/wasm application/manifest+json
    image/svg+xml text/plain;
  map $arg_v $cache_control {
    "" "no-cache";
    default "public, max-age=31536000, immutable";
  }
  server {
    listen 127.0.0.1:)" +
        std::to_string(port) + R"(;
    root ")" +
        folder + R"(";
    add_header Cache-Control $cache_control;
  }
}
)";
}

} // namespace

namespace {

// A port of 127.0.0.1 that no one listens on now.
int freePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        throw std::runtime_error(std::string("cannot make a socket: ") + std::strerror(errno));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API's own types
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    const std::string why = std::strerror(errno);
    close(probe);
    if (!bound) {
        throw std::runtime_error("cannot find a free port of 127.0.0.1: " + why);
    }
    return ntohs(address.sin_port);
}

} // namespace

StaticHost::StaticHost(const std::string& folder)
    : folder_(std::filesystem::absolute(folder).string()) // nginx takes a relative root from its own prefix
    , configuration_("nginx")
{
    // nginx takes no port 0: a free port, and another where a program took
    // that one in between.
    std::string said;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = freePort();
        writeFile(configuration_.path() / "nginx.conf", configuration(configuration_.path(), folder_, port));
        said = start();
        if (server_) {
            address_ = "http://127.0.0.1:" + std::to_string(port) + "/";
            return;
        }
        if (said.find("Address already in use") == std::string::npos) {
            break;
        }
    }
    throw std::runtime_error("nginx did not start; it said:\n" + said);
}

StaticHost::~StaticHost()
{
    stop();
}

std::string StaticHost::start()
{
    const auto pidFile = configuration_.path() / "nginx.pid";
    std::filesystem::remove(pidFile);
    server_ = std::make_unique<Process>(std::vector<std::string>{"/usr/sbin/nginx", "-e", "stderr", "-p",
                                                                 configuration_.path().string(), "-c",
                                                                 (configuration_.path() / "nginx.conf").string()});
    // It writes its pid file once it has read its configuration and listens.
    if (waitUntil([&] { return std::filesystem::exists(pidFile) || !server_->running(); }) && server_->running()) {
        return {};
    }
    std::string said = server_->standardError();
    stop();
    return said;
}

void StaticHost::stop()
{
    if (server_) {
        server_->stop();
        server_.reset();
    }
}

} // namespace harness
