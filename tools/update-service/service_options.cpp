/*
 * Turns the argument list into ServiceOptions. Every option takes exactly one value; the signing
 * options are handed to TakeSignerOption, and each --fault value goes through ParseFault into
 * FaultOptions. Once all arguments are read, the required catalog folder and the paired TLS files
 * are checked. A repeated option overwrites the earlier value, while repeated --fault modes add
 * up.
 */
#include "service_options.h"

#include "parse_number.h"

namespace {

// A mode is NAME or NAME=VALUE. Flag modes must come without '=', and valued modes must come with
// one; any other shape falls through as unknown, so "bad-hash=1" and a bare "drip" are both
// rejected.
bool ParseFault(const std::string& mode, FaultOptions& faults, std::string& error) {
    const size_t equals = mode.find('=');
    const std::string name = mode.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : mode.substr(equals + 1);
    // Without '=', substr(0, npos) gives the whole mode as the name.
    const bool hasValue = equals != std::string::npos;
    if (name == "bad-hash" && !hasValue) {
        faults.badHash = true;
    } else if (name == "html-error" && !hasValue) {
        faults.htmlError = true;
    } else if (name == "not-rar" && !hasValue) {
        faults.notRar = true;
    } else if (name == "no-length" && !hasValue) {
        faults.noLength = true;
    } else if (name == "bad-signature" && !hasValue) {
        faults.badSignature = true;
    } else if (name == "altered-list" && !hasValue) {
        faults.alteredList = true;
    } else if (name == "signature-other-model" && !hasValue) {
        faults.signatureOfOtherModel = true;
    } else if (name == "no-range" && !hasValue) {
        faults.noRange = true;
    } else if (name == "announce-length" && hasValue) {
        uint64_t bytes = 0;
        if (!ParseNumber(value, bytes)) {
            error = "announce-length needs a byte count: " + mode;
            return false;
        }
        faults.announcedLength = bytes;
    } else if (name == "drip" && hasValue) {
        uint32_t ms = 0;
        // Zero is refused for drip and slow, while announce-length, drop-after and faulty-requests
        // accept 0.
        if (!ParseNumber(value, ms) || ms == 0) {
            error = "drip needs a positive number of milliseconds: " + mode;
            return false;
        }
        faults.dripMs = ms;
    } else if (name == "drop-after" && hasValue) {
        uint64_t bytes = 0;
        if (!ParseNumber(value, bytes)) {
            error = "drop-after needs a byte count: " + mode;
            return false;
        }
        faults.dropAfterBytes = bytes;
    } else if (name == "slow" && hasValue) {
        uint32_t kbps = 0;
        if (!ParseNumber(value, kbps) || kbps == 0) {
            error = "slow needs a positive rate in KB per second: " + mode;
            return false;
        }
        faults.slowKbps = kbps;
    } else if (name == "faulty-requests" && hasValue) {
        uint32_t count = 0;
        if (!ParseNumber(value, count)) {
            error = "faulty-requests needs a count: " + mode;
            return false;
        }
        faults.faultyRequests = count;
    } else {
        error = "unknown fault mode: " + mode;
        return false;
    }
    return true;
}

}  // namespace

bool ParseServiceOptions(const std::vector<std::string>& args, ServiceOptions& options,
                         std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // The option name is checked before its value is taken, so an unknown option is never
        // mistaken for one that needs a value.
        if (option != "--catalog" && option != "--port" && option != "--fault" &&
            option != "--tls-cert" && option != "--tls-key" && !IsSignerOption(option)) {
            error = "unknown option: " + option;
            return false;
        }
        if (i + 1 >= args.size()) {
            error = option + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        // TakeSignerOption answers true even for a malformed value, so its error decides.
        if (TakeSignerOption(option, value, options.signer, error)) {
            if (!error.empty()) {
                return false;
            }
        } else if (option == "--catalog") {
            options.catalogFolder = value;
        } else if (option == "--port") {
            if (!ParseNumber(value, options.port)) {
                error = "--port needs a number from 0 to 65535: " + value;
                return false;
            }
        } else if (option == "--tls-cert") {
            options.tlsCertFile = value;
        } else if (option == "--tls-key") {
            options.tlsKeyFile = value;
        } else if (!ParseFault(value, options.faults, error)) {
            return false;
        }
    }
    if (options.catalogFolder.empty()) {
        error = "--catalog is required";
        return false;
    }
    // The check fails when exactly one of the two files is given.
    if (options.tlsCertFile.empty() != options.tlsKeyFile.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    return true;
}
