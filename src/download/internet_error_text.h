#pragma once

#include <curl/curl.h>

#include <string>

// The user's description of a transfer error, in the words the Windows
// Internet functions use on a Traditional Chinese system, so that the
// download's failure message reads the same as there.
std::string InternetErrorText(CURLcode code);
