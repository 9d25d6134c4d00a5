/*
 * Turns text that names animation clips into library indices. Text is passed around as views, so a
 * name is copied only when it is stored in a result entry. Group parsing cuts at ';' and hands
 * each piece to the list parsing, which cuts at ',', trims, and looks each name up. Nothing is
 * kept between calls.
 */
#include "xrm/XClipNames.h"

#include <string_view>

#include "anim/IXAnim.h"
#include "xbase/XDebug.h"

namespace
{
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Linear scan with an exact, case-sensitive comparison; of two clips with the same name the lower
// index wins. A null library counts as zero clips, so it ends in the same assert and -1 as an
// unknown name.
int32_t FindClip(IXAnimClipLibrary* pLibrary, std::string_view name)
{
    const XAnimLibInfo* pInfo = pLibrary ? pLibrary->GetLibraryInfo() : nullptr;
    const uint32_t nClips = pInfo ? pInfo->m_nClipCount : 0;
    for (uint32_t i = 0; i < nClips; ++i)
    {
        const XAnimClipInfo* pClip = pLibrary->GetClipInfo(i);
        if (pClip && std::string_view(static_cast<const char*>(pClip->Name), pClip->Name.GetLength()) == name)
            return static_cast<int32_t>(i);
    }
    QOR_ASSERT(false);
    return -1;
}

// Calls fn for every piece of the text between separators.
template <class Fn>
void Split(std::string_view rest, char cSeparator, Fn fn)
{
    for (;;)
    {
        const size_t nAt = rest.find(cSeparator);
        // At the last piece nAt is npos and substr takes the whole rest. So "a;;b" gives "a", ""
        // and "b", and empty text still gives one empty piece.
        fn(rest.substr(0, nAt));
        if (nAt == std::string_view::npos)
            return;
        rest.remove_prefix(nAt + 1);
    }
}
} // namespace

int32_t FindClipByName(IXAnimClipLibrary* pLibrary, const char* pszName)
{
    return FindClip(pLibrary, pszName ? pszName : "");
}

static void AppendList(IXAnimClipLibrary* pLibrary, std::string_view text, std::vector<XClipName>* pNames)
{
    Split(text, ',', [&](std::string_view piece) {
        piece = Trimmed(piece);
        if (piece.empty())
            return;
        XClipName entry;
        entry.name = XString(piece.data(), static_cast<uint32_t>(piece.size()));
        // An unknown name still gets its entry, with index -1, so the caller can see which name
        // failed.
        entry.nIndex = FindClip(pLibrary, piece);
        pNames->push_back(entry);
    });
}

void ParseClipNameList(IXAnimClipLibrary* pLibrary, const char* pszText, std::vector<XClipName>* pNames)
{
    if (pNames)
        AppendList(pLibrary, pszText ? pszText : "", pNames);
}

void ParseClipNameGroups(IXAnimClipLibrary* pLibrary, const char* pszText,
                         std::vector<std::vector<XClipName>>* pGroups)
{
    if (!pGroups)
        return;
    Split(pszText ? pszText : "", ';', [&](std::string_view piece) {
        // The group is added before its piece is parsed, so ";jump" gives an empty group 0 and
        // puts jump in group 1.
        pGroups->emplace_back();
        AppendList(pLibrary, piece, &pGroups->back());
    });
}
