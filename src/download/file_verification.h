#pragma once

#include <functional>
#include <optional>
#include <string>

enum class VerifyResult { Passed, Failed, Stopped };

// Checks a downloaded file (Windows-form path) against its expected SHA-1
// digest text, either case. No expected text (the list has no entry for the
// file) never passes: a file is not accepted unchecked. A file that fails,
// for any reason, is deleted so that it is fetched again. `stopRequested` is
// asked between blocks; a stopped check leaves the file alone.
VerifyResult VerifyDownloadedFile(const std::string& path,
                                  const std::optional<std::string>& expected,
                                  const std::function<bool()>& stopRequested);
