#pragma once

#include <httplib.h>

#include "catalog.h"
#include "request_stats.h"
#include "service_options.h"

// Answers a GET or HEAD of one package file: the whole body, or the single
// range asked for (206; 416 with the size for a range past the end), with
// Content-Length (chunked and without ranges under no-length), and the body
// faults when `faultsApply`.
void ServeFile(const CatalogFile& file, const FaultOptions& faults, bool faultsApply,
               RequestStats& stats, const httplib::Request& request, httplib::Response& response);

// The HTML page the html-error fault answers with.
inline constexpr const char* kServerErrorPage =
    "<html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Internal Server Error</h1></body></html>\n";
