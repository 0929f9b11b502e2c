// Fuzz target for the reading of the update service's replies: the version
// reply (gated by the XML reader) and the update list's hash/uri records.
// The first byte chooses the reader; the rest is the reply.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/message_box.h"
#include "app/wizard_state.h"
#include "service/update_list.h"
#include "service/version_query.h"

namespace {

class AnsweringBoxes : public MessageBoxService {
  public:
    int Show(const std::string& text, const std::string&, BoxIcon, BoxButtons buttons) override {
        // Touch the text so a bad one is noticed by the sanitizers.
        volatile size_t length = text.size();
        (void)length;
        return buttons == BoxButtons::YesNo ? kAnswerNo : kAnswerOk;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text(reply.c_str());
    WizardState state;
    state.ModelCode = (data[0] & 2) != 0 ? "TR27" : "TRV5";
    state.CardMapDate = 2403;
    AnsweringBoxes boxes;
    if ((data[0] & 1) == 0) {
        CardPageMembers page;
        ApplyVersionReply(state, boxes, page, reply, text);
        if (state.VersionList.size() > reply.size() || state.ModelList.size() > reply.size()) {
            __builtin_trap();
        }
    } else {
        ModelListPageMembers page;
        ApplyUpdateListReply(state, boxes, page, text);
        if (state.UpdateFileUris.size() != state.UpdateFileHashes.size()) {
            __builtin_trap();
        }
    }
    return 0;
}
