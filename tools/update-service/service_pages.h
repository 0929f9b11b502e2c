#pragma once

// The request paths and query parameters the wizard uses. Parameter names are
// matched with their letter case, as the wizard sends them.
inline constexpr const char* kVersionPagePath = "/quorva/quorup_Version.aspx";
inline constexpr const char* kUpdateListPagePath = "/quorva/quorup_NewOBU.aspx";
// The signatures of the replies that the same query gets.
inline constexpr const char* kVersionSignaturePath = "/quorva/quorup_Version.sig";
inline constexpr const char* kUpdateListSignaturePath = "/quorva/quorup_NewOBU.sig";
inline constexpr const char* kFilesPrefix = "/files/";

inline constexpr const char* kProductParam = "pid";
inline constexpr const char* kToolVersionParam = "apversion";
inline constexpr const char* kBrandParam = "BID";
inline constexpr const char* kModelParam = "MID";
inline constexpr const char* kVersionParam = "Version";
inline constexpr const char* kListProductParam = "PID";

inline constexpr const char* kXmlType = "text/xml; charset=utf-8";
inline constexpr const char* kHtmlType = "text/html; charset=utf-8";
inline constexpr const char* kNotFoundPage =
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>\n";
