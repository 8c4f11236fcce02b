#pragma once
#include <httplib.h>

namespace tobrin::server {

// The HTTP library's server, with one change in how it reads a connection: a POST
// that declares neither Content-Length nor Transfer-Encoding has no body (RFC 9112
// section 6.3), but the library would wait for the client to close the connection
// before answering it. Requests without fields may come that way, so such a request
// head is handed on with an explicit "Content-Length: 0".
class HttpServer final : public httplib::Server {
private:
    bool process_and_close_socket(socket_t sock) override;
};

}  // namespace tobrin::server
