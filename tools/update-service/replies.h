#pragma once

#include <string>

#include "catalog.h"
#include "service/reply_signature.h"

// The bodies of the service's two query pages. `base` is the service's own
// address ("http://127.0.0.1:PORT"), the prefix of every file URL.

// The version page: version codes, update path, brands and models, and whether
// `toolVersion` is the latest tool. An unknown product gets a reply without a
// Version element, which the wizard reports as "nothing to download".
std::string VersionReply(const Catalog& catalog, const std::string& productId,
                         const std::string& toolVersion, const std::string& base);

// The update-list page: a hash and uri record per package file, in order. An
// unknown product, model or version gets a list without records. With
// `badDigests` every listed digest is one that never matches.
std::string UpdateListReply(const Catalog& catalog, const std::string& productId,
                            const std::string& brandId, const std::string& modelId,
                            const std::string& version, const std::string& base, bool badDigests);

// The request values a version reply is signed for, the same for the
// service and the published site: the tool version only in the latest tool's
// own reply, kAnyValue for every other tool version, and for a product the
// catalog does not know kAnyValue for the product too (its reply is the same
// for every unknown product and offers nothing).
std::vector<RequestValue> VersionSignatureValues(const Catalog& catalog,
                                                 const std::string& productId,
                                                 const std::string& toolVersion);

// A digest text that differs from `hex` in every digit.
std::string MismatchingDigest(const std::string& hex);

// Replaces every "{base}" in a verbatim reply with the service's address.
std::string ExpandBase(std::string text, const std::string& base);
