#pragma once

#include <curl/curl.h>

// Certificate checks for every HTTPS request the wizard makes. The peer and
// its host name are always verified against the system's CA store; the PEM
// file named by QUORVA_CA_FILE adds CAs (a private deployment, a test).
void ApplyTlsSettings(CURL* easy);

// True for the errors that mean the server's certificate could not be
// trusted or the secure connection could not be set up.
bool IsCertificateFailure(CURLcode code);
