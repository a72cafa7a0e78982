#include "app/tray_tip.h"

namespace zorvane {

std::string_view FirstChars(std::string_view text, std::size_t count) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte but a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == count) return text.substr(0, i);
        ++chars;
    }
    return text;
}

std::string BackupTrayTip(std::string_view fileName, std::string_view progressText) {
    const std::string_view shown = FirstChars(fileName, kTipFileNameChars);
    std::string tip = "正在备份 ";
    tip += shown;
    if (shown.size() < fileName.size()) tip += "***";
    tip += ',';
    tip += progressText;
    return std::string(FirstChars(tip, kTrayTipChars));
}

}  // namespace zorvane
