#pragma once

#include <httplib.h>

#include <string>

#include "catalog.h"
#include "reply_signing.h"
#include "request_stats.h"
#include "service_options.h"
#include "service_pages.h"

// Everything the request handlers read. `base` is filled in once the port is
// bound, before the server starts answering.
struct ServiceContext {
    const Catalog& catalog;
    const FaultOptions& faults;
    RequestStats& stats;
    std::string base;
    const ReplySigner* signer = nullptr;  // signs the replies when set
};

// The version page, the update-list page and their signatures, the files under
// /files/ and the access counts under /stats.
void RegisterRoutes(httplib::Server& server, ServiceContext& context);
