// quorva-update-service: a local update service for the wizard, its tests and
// its demo. Serves a catalog folder on 127.0.0.1 and prints the bound port;
// "publish" writes the same replies as static files instead.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog.h"
#include "publish.h"
#include "reply_signing.h"
#include "request_stats.h"
#include "routes.h"
#include "service_options.h"

int main(int argc, char** argv) {
    // Only the first argument selects help, version or publish; every other form is parsed as
    // service options. Bad options exit with 2, and failures after that exit with 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
        std::printf("%s", kServiceUsage);
        return 0;
    }
    if (!args.empty() && args.front() == "--version") {
        std::printf("quorva-update-service %s\n", QUORVA_VERSION_TEXT);
        return 0;
    }
    if (!args.empty() && args.front() == "publish") {
        return RunPublish({args.begin() + 1, args.end()});
    }
    ServiceOptions options;
    std::string error;
    if (!ParseServiceOptions(args, options, error)) {
        std::fprintf(stderr, "quorva-update-service: %s\n%s", error.c_str(), kServiceUsage);
        return 2;
    }
    Catalog catalog;
    if (!LoadCatalog(options.catalogFolder, catalog, error)) {
        std::fprintf(stderr, "quorva-update-service: %s\n", error.c_str());
        return 1;
    }
    // An empty result with no error is accepted, and the service then runs with a null signer in
    // its context.
    const std::optional<ReplySigner> signer = LoadReplySigner(options.signer, error);
    if (!signer && !error.empty()) {
        std::fprintf(stderr, "quorva-update-service: %s\n", error.c_str());
        return 1;
    }
    // A client that goes away mid-body must not end the service.
    std::signal(SIGPIPE, SIG_IGN);

    const bool tls = !options.tlsCertFile.empty();
    std::unique_ptr<httplib::Server> listener;
    // Both kinds of server are held through the httplib::Server base, so the routes and the
    // binding below work the same way for HTTP and HTTPS.
    if (tls) {
        listener = std::make_unique<httplib::SSLServer>(options.tlsCertFile.c_str(),
                                                        options.tlsKeyFile.c_str());
        if (!listener->is_valid()) {
            std::fprintf(stderr,
                         "quorva-update-service: cannot use the certificate %s with key %s\n",
                         options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
            return 1;
        }
    } else {
        listener = std::make_unique<httplib::Server>();
    }
    httplib::Server& server = *listener;
    RequestStats stats;
    ServiceContext context{catalog, options.faults, stats, {}, signer ? &*signer : nullptr};
    RegisterRoutes(server, context);

    // Port 0 lets the system choose, and bind_to_any_port then returns the chosen port. Either
    // kind of failure ends as a value of zero or less.
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        std::fprintf(stderr, "quorva-update-service: cannot listen on 127.0.0.1:%u\n",
                     static_cast<unsigned>(options.port));
        return 1;
    }
    // Set only after binding, because with port 0 the number is known only at this point, and
    // before listen_after_bind starts serving requests.
    context.base = (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port);
    std::printf("listening on 127.0.0.1:%d\n", port);
    // Flushed so that a parent reading stdout through a pipe sees the port before the call below
    // blocks while serving.
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
