/*
 * Sets up both servers of an NginxSite. It writes the deploy catalog and starts the service with
 * the given key and the shared signing time. It then picks a free port and publishes the site for
 * that port's address with the same key and time. nginx is started on the published configuration
 * only when publishing exited with 0. Problem checks the steps in that order, so nginx is used
 * only once publishing succeeded and it exists.
 */
#include "nginx_site.h"

#include "deploy_support.h"

NginxSite::NginxSite(const std::string& signingKey, const Tls* tls) {
    WriteDeployCatalog(catalog);
    service = std::make_unique<UpdateServiceProcess>(
        catalog.path(), std::vector<std::string>{},
        std::vector<std::string>{"--signing-key", signingKey, "--signing-time",
                                 DeploySigningTime()});
    const int port = FreeLocalPort();
    base = std::string(tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
    site = work.path() + "/site";
    std::string arguments = "--catalog " + ShellQuote(catalog.path()) + " --out " +
                            ShellQuote(site) + " --base-url " + base +
                            " --listen 127.0.0.1:" + std::to_string(port) + " --signing-key " +
                            ShellQuote(signingKey) + " --signing-time " + DeploySigningTime();
    if (tls != nullptr) {
        arguments +=
            " --tls-cert " + ShellQuote(tls->certificate) + " --tls-key " + ShellQuote(tls->key);
    }
    publishRun = RunPublish(arguments);
    if (publishRun.exitCode == 0) {
        nginx = std::make_unique<NginxProcess>(work.path() + "/nginx", site + "/nginx.conf.example",
                                               port);
    }
}

std::string NginxSite::Problem() const {
    if (!service->running()) {
        return service->startError();
    }
    if (publishRun.exitCode != 0) {
        return publishRun.output;
    }
    return nginx->running() ? "" : nginx->startError();
}

std::string NginxSite::AsFromNginx(const std::string& text) const {
    return ReplacedAll(text, service->baseUrl(), base);
}

std::string NginxSite::SiteFile(const std::string& target) const {
    const PublishedRoutes routes(ReadWholeFile(site + "/nginx.conf.example"));
    // Reparses the published configuration on each call; a target on no query page leaves the bare
    // site folder path.
    return site + routes.ReplyFile(target).value_or("");
}
