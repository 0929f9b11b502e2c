#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

std::string Convert(const char* to, const char* from, std::string_view input, bool* lossless) {
    if (lossless != nullptr) {
        *lossless = true;
    }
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
            break;
        }
        if (errno == E2BIG) {
            const size_t used = static_cast<size_t>(out - output.data());
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = output.size() - used;
            continue;
        }
        // EILSEQ or EINVAL (cut sequence): substitute one byte and go on.
        if (lossless != nullptr) {
            *lossless = false;
        }
        if (outLeft == 0) {
            const size_t used = static_cast<size_t>(out - output.data());
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = output.size() - used;
        }
        *out++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    output.resize(static_cast<size_t>(out - output.data()));
    iconv_close(converter);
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
