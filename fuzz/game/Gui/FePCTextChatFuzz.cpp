// Feeds arbitrary received chat lines into the chat history: the input is
// a run of (type byte, sender, 0, text, 0) records. Whatever they hold, the
// history's markup carries only the tags the window writes itself: every
// "{" in it opens one of the page, paragraph or font tags of the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grubs/Gui/FePCTextChatDialog.h"

namespace
{
bool IsOwnTag(const char* p)
{
    static const char* const c_apszTags[] = {"{Page TextChatPageStyle}", "{Para SmlParaLeft}", "{font Font18Red}",
                                             "{font Font18Blue}",        "{font Font18Yellow}", "{font Font18Green}",
                                             "{font Font18White}",       "{font Font18Pink}",   "{font Font18Orange}"};
    for (const char* pszTag : c_apszTags)
        if (std::strncmp(p, pszTag, std::strlen(pszTag)) == 0)
            return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FePCTextChatDialog dialog;
    size_t i = 0;
    while (i < nSize)
    {
        // Received lines only: local notices (type 3) keep their own markup.
        int32_t nType = pData[i++] % 3;
        std::string sender, text;
        while (i < nSize && pData[i])
            sender += static_cast<char>(pData[i++]);
        ++i;
        while (i < nSize && pData[i])
            text += static_cast<char>(pData[i++]);
        ++i;
        dialog.AddMessage(nType, static_cast<int32_t>(sender.size() % 5), text.c_str(), sender.c_str());
    }
    dialog.ScrollToEnd();
    const XString markup = dialog.BuildHistoryMarkup();
    for (const char* p = markup; (p = std::strchr(p, '{')) != nullptr; ++p)
        if (!IsOwnTag(p))
            std::abort();
    return 0;
}
