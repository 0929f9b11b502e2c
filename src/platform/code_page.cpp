#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <string_view>

namespace platform {
namespace {

// How many bytes of `input` one substituted character stands for. From UTF-8
// that is the whole sequence, or its valid start when it is cut short, so an
// emoji gives one '?' as it does on Windows; from Big5 it is one byte.
size_t SkipLength(std::string_view input, bool fromUtf8) {
    if (!fromUtf8 || input.empty()) {
        return 1;
    }
    const auto lead = static_cast<unsigned char>(input[0]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    size_t used = 1;
    while (used < length && used < input.size() &&
           (static_cast<unsigned char>(input[used]) & 0xC0) == 0x80) {
        ++used;
    }
    return used;
}

std::string Convert(const char* to, const char* from, std::string_view input, bool* lossless) {
    const bool fromUtf8 = std::string_view(from) == "UTF-8";
    bool exact = true;
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        if (lossless != nullptr) {
            *lossless = false;
        }
        return std::string();
    }
    std::string output;
    output.resize(input.size() * 4 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    while (inLeft > 0) {
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        if (result != static_cast<size_t>(-1)) {
            // A positive count means characters were replaced by look-alikes.
            if (result > 0) {
                exact = false;
            }
            break;
        }
        if (errno == E2BIG) {
            const size_t used = static_cast<size_t>(out - output.data());
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = output.size() - used;
            continue;
        }
        // EILSEQ or EINVAL (cut sequence): substitute one character and go on.
        exact = false;
        if (outLeft == 0) {
            const size_t used = static_cast<size_t>(out - output.data());
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = output.size() - used;
        }
        *out++ = '?';
        --outLeft;
        const size_t skip = SkipLength(std::string_view(in, inLeft), fromUtf8);
        in += skip;
        inLeft -= skip;
    }
    output.resize(static_cast<size_t>(out - output.data()));
    iconv_close(converter);
    if (lossless != nullptr) {
        *lossless = exact;
    }
    return output;
}

}  // namespace

std::string Cp950ToUtf8(std::string_view big5, bool* lossless) {
    return Convert("UTF-8", "CP950", big5, lossless);
}

std::string Utf8ToCp950(std::string_view utf8, bool* lossless) {
    return Convert("CP950", "UTF-8", utf8, lossless);
}

}  // namespace platform
