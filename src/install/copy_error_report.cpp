/*
 * Builds the text of the copy engine's error box from an error kind, a Windows error code and a
 * path. It then shows that text through the message-box service on the calling thread.
 */
#include "install/copy_error_report.h"

#include "app/strings.h"
#include "platform/win_error.h"

std::string CopyErrorText(CopyErrorKind kind, uint32_t code, std::string_view path) {
    const char* title =
        LoadString(kind == CopyErrorKind::Folder ? IDS_FOLDER_CREATE_ERROR : IDS_FILE_COPY_ERROR);
    // The code prints as the signed number Windows shows for it.
    const std::string number = std::to_string(static_cast<int32_t>(code));
    std::string text = title;
    // Example: code 0x80070005 prints as -2147024891, so this part reads "(Code:-2147024891L)".
    text += "(Code:" + number + "L)\nFolder:\"";
    text += path;
    text += "\"\n";
    text += platform::FormatMessageText(code);
    return text;
}

void ShowCopyError(MessageBoxService& boxes, CopyErrorKind kind, uint32_t code,
                   std::string_view path) {
    boxes.Show(CopyErrorText(kind, code, path), kProductTitle, BoxIcon::Information,
               BoxButtons::Ok);
}
