// A folder served over HTTP on 127.0.0.1 as a real static host serves it:
// Debian's nginx, with its own configuration in a folder of its own.
#pragma once

#include "process.h"
#include "scratch.h"

#include <memory>
#include <string>

namespace harness {

// What a host must send for the page (README): gzip for text and the
// module; Cache-Control no-cache for what names a release (the page, its
// service worker and manifest) and for files whose address does not carry
// one; a year and immutable for those whose address carries the release
// (?v=...); MIME types as nginx's own table has them, with the manifest's.
class StaticHost {
public:
    // Starts nginx on a free port, serving the folder; throws, with what it
    // said, if it does not start.
    explicit StaticHost(const std::string& folder);
    ~StaticHost(); // stops it
    StaticHost(const StaticHost&) = delete;
    StaticHost& operator=(const StaticHost&) = delete;

    // http://127.0.0.1:PORT/, the folder's address.
    const std::string& address() const { return address_; }
    // Stops serving, as when a visitor's network goes away: the port then
    // refuses every connection.
    void stop();

private:
    // Starts it with its configuration; nothing if it serves, else what it said.
    std::string start();

    std::string folder_;
    ScratchFolder configuration_;
    std::string address_;
    std::unique_ptr<Process> server_;
};

} // namespace harness
