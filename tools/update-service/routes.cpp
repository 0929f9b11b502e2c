/*
 * Registers the service's HTTP handlers, all sharing one ServiceContext by reference. The query
 * pages rebuild their bodies from the catalog on every request; the signature pages rebuild the
 * same body for the same query and sign it, so a signature fits the body unless a fault changes
 * one of them. The file route looks the name up in the catalog, counts the request, decides
 * whether the fault options apply to it and hands it to ServeFile. /stats serves the counters.
 */
#include "routes.h"

#include "file_responses.h"
#include "parse_number.h"
#include "replies.h"
#include "service/reply_signature.h"
#include "service/update_list.h"

namespace {

// With bad-hash the list itself carries the failing digests, and its signature is made over that
// same body, so only the digest check fails.
std::string UpdateListBody(const ServiceContext& context, const httplib::Request& request) {
    return UpdateListReply(
        context.catalog, request.get_param_value(kListProductParam),
        request.get_param_value(kBrandParam), request.get_param_value(kModelParam),
        request.get_param_value(kVersionParam), context.base, context.faults.badHash);
}

// One digit of the first digest changed: what a list altered on its way
// would look like.
std::string AlteredList(std::string body) {
    // "<hash>" is 6 characters, so hash + 6 is the digest's first digit; the bounds check keeps an
    // empty or cut-off tag from indexing past the end.
    const size_t hash = body.find("<hash>");
    if (hash != std::string::npos && hash + 6 < body.size()) {
        char& digit = body[hash + 6];
        digit = digit == '0' ? '1' : '0';
    }
    return body;
}

std::string VersionBody(const ServiceContext& context, const httplib::Request& request) {
    return VersionReply(context.catalog, request.get_param_value(kProductParam),
                        request.get_param_value(kToolVersionParam), context.base);
}

// A signature with one byte of the signature itself changed.
std::string Spoiled(std::string document) {
    // 11 is the length of "signature: ", so the character right after it is flipped between 'A'
    // and 'B'.
    const size_t at = document.find("signature: ");
    if (at != std::string::npos) {
        char& c = document[at + 11];
        c = c == 'A' ? 'B' : 'A';
    }
    return document;
}

// The signature of the version reply the same query gets.
std::optional<std::string> SignatureOfVersionReply(const ServiceContext& context,
                                                   const httplib::Request& request) {
    if (context.signer == nullptr) {
        return std::nullopt;
    }
    const std::string signature = context.signer->Sign(
        kVersionReplyKind,
        VersionSignatureValues(context.catalog, request.get_param_value(kProductParam),
                               request.get_param_value(kToolVersionParam)),
        VersionBody(context, request));
    // Spoiling after signing keeps the document well formed so that only verification fails.
    return context.faults.badSignature ? Spoiled(signature) : signature;
}

// The signature of the update list the same query gets; nothing for a list
// without records, which the wizard takes unsigned.
std::optional<std::string> SignatureOfUpdateList(const ServiceContext& context,
                                                 const httplib::Request& request) {
    int brandId = 0;
    int modelId = 0;
    // A BID or MID that is not a number gets no signature, and the page answers 404.
    if (context.signer == nullptr || !ParseNumber(request.get_param_value(kBrandParam), brandId) ||
        !ParseNumber(request.get_param_value(kModelParam), modelId)) {
        return std::nullopt;
    }
    const std::string body = UpdateListBody(context, request);
    // Signing an empty list would only make the wizard check what it takes without one.
    if (UpdateListRecords(body).empty()) {
        return std::nullopt;
    }
    // With signature-other-model a request for MID=5 gets a signature made for MID=6 over the
    // MID=5 body.
    const int signedModel = context.faults.signatureOfOtherModel ? modelId + 1 : modelId;
    const std::string signature = context.signer->Sign(
        kUpdateListReplyKind,
        UpdateListValues(brandId, signedModel, request.get_param_value(kVersionParam),
                         request.get_param_value(kListProductParam)),
        body);
    return context.faults.badSignature ? Spoiled(signature) : signature;
}

}  // namespace

void RegisterRoutes(httplib::Server& server, ServiceContext& context) {
    server.Get(kVersionPagePath,
               [&context](const httplib::Request& request, httplib::Response& response) {
                   // Only the query pages are counted; signature requests leave the stats
                   // untouched.
                   context.stats.CountVersionQuery();
                   response.set_content(VersionBody(context, request), kXmlType);
               });

    server.Get(kVersionSignaturePath, [&context](const httplib::Request& request,
                                                 httplib::Response& response) {
        const std::optional<std::string> signature = SignatureOfVersionReply(context, request);
        if (!signature) {
            // Without a signer every signature request ends here as a 404.
            response.status = 404;
            response.set_content(kNotFoundPage, kHtmlType);
            return;
        }
        response.set_content(*signature, "text/plain");
    });

    server.Get(kUpdateListPagePath, [&context](const httplib::Request& request,
                                               httplib::Response& response) {
        context.stats.CountUpdateListQuery();
        const std::string body = UpdateListBody(context, request);
        // The signature route signs the unaltered body, so altered-list yields a list that no
        // longer matches its signature.
        response.set_content(context.faults.alteredList ? AlteredList(body) : body, kXmlType);
    });

    server.Get(kUpdateListSignaturePath, [&context](const httplib::Request& request,
                                                    httplib::Response& response) {
        const std::optional<std::string> signature = SignatureOfUpdateList(context, request);
        if (!signature) {
            response.status = 404;
            response.set_content(kNotFoundPage, kHtmlType);
            return;
        }
        response.set_content(*signature, "text/plain");
    });

    // HEAD requests reach the GET handlers too; the server leaves the body out.
    server.Get(R"(/files/([^/]+))", [&context](const httplib::Request& request,
                                               httplib::Response& response) {
        // matches[1] is the regex group after /files/, which holds no '/'.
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
            // A HEAD gets no ordinal, so with faulty-requests set the faults never apply to it.
            faultsApply = !faults.faultyRequests;
        } else {
            const uint64_t ordinal = context.stats.CountGet(
                name, request.get_header_value("Cache-Control"), request.get_header_value("Pragma"),
                request.get_header_value("User-Agent"), request.get_header_value("Range"));
            // With faulty-requests=2 the first two GETs of a file get the faults and the third is
            // served plainly; faulty-requests=0 spares every GET.
            faultsApply = !faults.faultyRequests || ordinal <= *faults.faultyRequests;
        }
        ServeFile(*file, faults, faultsApply, context.stats, request, response);
    });

    server.Get("/stats", [&context](const httplib::Request&, httplib::Response& response) {
        // The counters are read under the stats lock only, so a dump may fall between a request's
        // GET count and its byte counts.
        response.set_content(context.stats.ToJson(), "application/json");
    });
}
