#include "routes.h"

#include "file_responses.h"
#include "replies.h"

void RegisterRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(kVersionPagePath, [&context](const httplib::Request& request,
                                            httplib::Response& response) {
        context.stats.CountVersionQuery();
        response.set_content(VersionReply(context.catalog, request.get_param_value(kProductParam),
                                          request.get_param_value(kToolVersionParam), context.base),
                             kXmlType);
    });

    server.Get(kUpdateListPagePath, [&context](const httplib::Request& request,
                                               httplib::Response& response) {
        context.stats.CountUpdateListQuery();
        response.set_content(
            UpdateListReply(
                context.catalog, request.get_param_value(kListProductParam),
                request.get_param_value(kBrandParam), request.get_param_value(kModelParam),
                request.get_param_value(kVersionParam), context.base, context.faults.badHash),
            kXmlType);
    });

    // HEAD requests reach the GET handlers too; the server leaves the body out.
    server.Get(R"(/files/([^/]+))", [&context](const httplib::Request& request,
                                               httplib::Response& response) {
        const std::string name = request.matches[1];
        const CatalogFile* file = context.catalog.FindFile(name);
        if (file == nullptr) {
            response.status = 404;
            response.set_content(kNotFoundPage, kHtmlType);
            return;
        }
        // The library's own range handling answers a range past the end with a
        // broken partial response; the service answers ranges itself.
        const_cast<httplib::Request&>(request).ranges.clear();
        const FaultOptions& faults = context.faults;
        bool faultsApply = true;
        if (request.method == "HEAD") {
            context.stats.CountHead(name);
            faultsApply = !faults.faultyRequests;
        } else {
            const uint64_t ordinal = context.stats.CountGet(
                name, request.get_header_value("Cache-Control"), request.get_header_value("Pragma"),
                request.get_header_value("User-Agent"), request.get_header_value("Range"));
            faultsApply = !faults.faultyRequests || ordinal <= *faults.faultyRequests;
        }
        ServeFile(*file, faults, faultsApply, context.stats, request, response);
    });

    server.Get("/stats", [&context](const httplib::Request&, httplib::Response& response) {
        response.set_content(context.stats.ToJson(), "application/json");
    });
}
