/*
 * Answers the informational command-line options by printing help or version text and reporting
 * exit code 0, leaving every other argument to the wizard.
 */
#include "app/command_line.h"

#include <string_view>

namespace {

constexpr const char* kHelpText =
    "用法：quorva-wizard [選項]\n"
    "\n"
    "QUORVA 車載式導航更新精靈：一步一步更新導航記憶卡上的地圖資料。\n"
    "\n"
    "選項：\n"
    "  --help      顯示這段說明後結束\n"
    "  --version   顯示版本後結束\n"
    "\n"
    "設定：/etc/quorva/wizard.conf，再由 ~/.config/quorva/wizard.conf 覆蓋\n"
    "（service = 更新服務的位址；trusted_key = 金鑰代號 公開金鑰檔的路徑）。\n"
    "環境變數 QUORVA_SERVICE_BASE、QUORVA_SIGNING_KEY 又覆蓋設定檔。\n"
    "安裝版把下載的更新檔放在 ~/.cache/quorva/，個人資料備份放在 ~/.local/share/quorva/；\n"
    "旁邊有 portable 檔的可攜版則放在程式所在的資料夾。\n";

}  // namespace

std::optional<int> HandleInfoOptions(int argc, const char* const* argv, std::FILE* out) {
    // Starts at 1 to skip the program name. The first info option in argument order wins, and
    // unknown arguments are passed over rather than rejected.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kHelpText, out);
            return 0;
        }
        if (argument == "--version") {
            std::fprintf(out, "quorva-wizard %s\n", QUORVA_VERSION_TEXT);
            return 0;
        }
    }
    return std::nullopt;
}
