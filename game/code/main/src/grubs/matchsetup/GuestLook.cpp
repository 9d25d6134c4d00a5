/*
 * Picks a random look from the entries an owner may use. Each kind is first filtered into a list
 * of names, and one draw then selects from that list, so locked entries do not affect the odds of
 * the rest. A kind with an empty list takes no draw, which means the number of draws used depends
 * on what is unlocked.
 */
#include "grubs/matchsetup/GuestLook.h"

#include <vector>

#include "grubs/PlayerData/ProgressTracking.h"
#include "grubs/framework/ResourceGroupMan.h"
#include "grubs/framework/ResourceGroupReaders.h"

namespace GuestLook
{
namespace
{
// An entry without a criterion is always there; one the owner has not
// unlocked is passed over.
bool IsUnlockedFor(const XPlatform::Gamer& owner, const char* pszCriterion)
{
    if (!pszCriterion || !*pszCriterion)
        return true;
    // An invalid owner can still get the entries that have no criterion.
    if (!owner.IsValid())
        return false;
    // Starts as INVALID so that a name the lookup does not resolve counts as locked.
    uint32_t uCriterion = ProgressTracking::INVALID;
    ProgressTracking::CriteriaIndexOf(pszCriterion, &uCriterion);
    return uCriterion != ProgressTracking::INVALID && ProgressTracking::IsUnlocked(owner.GetCode(), uCriterion);
}

// The n-th (from 1) of the names, counted cyclically: n = draw mod count + 1.
const char* Pick(const std::vector<const char*>& names, DrawFn pfnDraw)
{
    // The list must not be empty, since the remainder would divide by zero; callers check first.
    // With three names, a draw of 7 gives index 1, the second name.
    return names[pfnDraw() % names.size()];
}

template <class Entry, class Count, class Get>
void ChooseOne(XString& rName, const XPlatform::Gamer& owner, DrawFn pfnDraw, Count count, Get get)
{
    std::vector<const char*> names;
    for (uint32_t u = 0; u < count(); ++u)
    {
        Entry entry{};
        // Only the name's pointer is kept, so the text must outlive the local entry.
        if (XSUCCEEDED(get(u, &entry)) && entry.GroupName && IsUnlockedFor(owner, entry.ProgressRequired))
            names.push_back(entry.GroupName);
    }
    if (!names.empty())
        rName = Pick(names, pfnDraw);
}
} // namespace

void Choose(UserTeamAppearance& look, const XPlatform::Gamer& owner, DrawFn pfnDraw)
{
    // The attachments: those that cover the face and the others (trinkets).
    struct Face
    {
        // The mouth needs no flag: a face with neither head nor eyes set can only be in the list
        // because it covers the mouth.
        const char* pszName;
        bool bHead, bEyes;
    };
    std::vector<Face> faces;
    std::vector<const char*> trinkets;
    const uint32_t uCount = ResourceGroupMan::GetGroupCount(kResourceType_GrubAttachments);
    for (uint32_t u = 0; u < uCount; ++u)
    {
        GrubAttachment entry{};
        if (XFAILED(ResourceGroupGrubAttachments::GetAttachmentListing(u, &entry)) || !entry.GroupName ||
            !IsUnlockedFor(owner, entry.ProgressRequired))
            continue;
        if (entry.CoversHead || entry.CoversEyes || entry.CoversMouth)
            faces.push_back({entry.GroupName, entry.CoversHead, entry.CoversEyes});
        else
            trinkets.push_back(entry.GroupName);
    }
    if (!faces.empty())
    {
        const Face& face = faces[pfnDraw() % faces.size()];
        // All three slots are cleared before one is filled, so a face left from the earlier look
        // cannot be worn together with the new one.
        look.m_HeadAttachmentGID = "";
        look.m_EyesAttachmentGID = "";
        look.m_MouthAttachmentGID = "";
        // Head wins over eyes, and eyes over mouth: an attachment covering eyes and mouth goes
        // into the eyes slot.
        XString& rSlot = face.bHead ? look.m_HeadAttachmentGID : face.bEyes ? look.m_EyesAttachmentGID
                                                                            : look.m_MouthAttachmentGID;
        rSlot = face.pszName;
    }
    if (!trinkets.empty())
        look.m_TrinketAttachmentGID = Pick(trinkets, pfnDraw);
    ChooseOne<GravestoneEntry>(look.m_GravestoneGID, owner, pfnDraw, ResourceGroupGravestone::GetGravestoneCount,
                               ResourceGroupGravestone::GetEntry);
    ChooseOne<VictoryDanceEntry>(look.m_VictoryDanceAnimGID, owner, pfnDraw,
                                 ResourceGroupVictoryDance::GetVictoryDanceCount, ResourceGroupVictoryDance::GetEntry);
    ChooseOne<SpeechEntry>(look.m_SpeechBankGID, owner, pfnDraw, ResourceGroupSpeech::GetSpeechCount,
                           ResourceGroupSpeech::GetEntry);
}
} // namespace GuestLook
