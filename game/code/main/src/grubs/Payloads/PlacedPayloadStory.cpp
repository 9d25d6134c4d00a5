/*
 * Turns the current story's numbers into damage, an impulse and health for a placed payload, and
 * sets how grubs and weapons meet its avatar. The caller makes the story current first, since the
 * numbers are read through the shared story hooks. Shock damage goes to the pending amount, while
 * the push and the buff act at once.
 */
#include "grubs/Payloads/PlacedPayloadStory.h"

#include <cmath>
#include <cstdint>

#include "grubs/Payloads/BasePayload.h"
#include "grubs/Physics/PhysicsAvatar.h"
#include "grubs/Physics/PhysicsHandlers.h"
#include "grubs/Physics/Postmaster.h"
#include "grubs/framework/BaseEntity.h"

void PlacedPayloadStory::ApplyShockPushAndBuff(BasePayload& rPayload)
{
    StoryHooks& story = GetStoryHooks();
    float d = 0.0f, fLimit = 0.0f;
    if (story.GetNumber("Shock-Damage", d) && d != 0.0f)
    {
        // A limit of 0 counts as no limit. With limit 50, 40 pending and 30 new damage, 50 < 70
        // holds and only 10 is added; with 60 already pending the remainder is negative and 0 is
        // added.
        if (story.GetNumber("Shock-Limit", fLimit) && fLimit != 0.0f)
        {
            const float fPending = static_cast<float>(rPayload.GetPendingDamage(true));
            if (fLimit < fPending + d)
            {
                const float r = fLimit - fPending;
                rPayload.AddPendingDamage(PhysicalEntity::StoryInt(r > 0.0f ? r : 0.0f), true);
            }
            else
                rPayload.AddPendingDamage(PhysicalEntity::StoryInt(d), true);
        }
        else
            rPayload.AddPendingDamage(PhysicalEntity::StoryInt(d), false);
    }
    float px = 0.0f, py = 0.0f;
    AvatarHandle& h = rPayload.GetAvatar();
    // Both components must be present; a story that sets just one gives no push.
    if (story.GetNumber("Push-Delta-x", px) && story.GetNumber("Push-Delta-y", py))
    {
        float fArtificial = 0.0f, fPushLimit = 0.0f;
        if (story.GetNumber("ArtificialExplosionPush", fArtificial) && fArtificial > 0.0f)
        {
            // A zero push has no direction to lift and stays zero. Push (3, 4) with lift 0.6 has
            // unit direction (0.6, 0.8), becomes (0.6, 1.4), and scales back to about (1.97,
            // 4.60), still 5 long.
            const float fLength = std::sqrt(px * px + py * py);
            if (fLength > 0.0f)
            {
                // A push with a lift added, the blast's strength kept.
                const float ux = px / fLength, uy = py / fLength + fArtificial;
                const float fUnit = std::sqrt(ux * ux + uy * uy);
                px = ux / fUnit * fLength;
                py = uy / fUnit * fLength;
            }
        }
        // The speed tested is the one before this push. Unlike the shock limit, a limit of 0
        // counts when present and stops the push of anything moving.
        if (story.GetNumber("Push-Limit", fPushLimit) && h.IsValid() && h.GetAvatar().m_vVel.Length() > fPushLimit)
        {
            px = 0.0f;
            py = 0.0f;
        }
        if (h.IsValid())
            h.GetAvatar().AddImpulse({px * kPushFactor, py * kPushFactor});
    }
    float fBuff = 0.0f;
    if (story.GetNumber("Health-Buff", fBuff))
    {
        // The sum is made in 64 bits so that a large buff cannot overflow before the clamps. A
        // maximum of -1 means the health has no ceiling of its own.
        int64_t n = int64_t(rPayload.GetHealth()) + PhysicalEntity::StoryInt(fBuff);
        if (rPayload.GetMaxHealth() != -1 && n > rPayload.GetMaxHealth())
            n = rPayload.GetMaxHealth();
        n = n > 2147483647 ? 2147483647 : (n < -2147483647 ? -2147483647 : n);
        rPayload.SetHealth(static_cast<int32_t>(n));
    }
}

void PlacedPayloadStory::MarkStandable(const AvatarHandle& h, bool bLaunchGrace)
{
    // The ident indexes the contact records, so an avatar outside the table is left alone.
    if (!h.IsValid() || h.GetIdent() >= AVATARS_MAX)
        return;
    uint32_t& rFlags = g_aPayloadContactRecords[h.GetIdent()].uFlags;
    // Bits are only added here; a call without the grace leaves a pass bit that is already set as
    // it is.
    rFlags |= kPCF_GrubsStand | kPCF_NoSpinByGrubs;
    if (bLaunchGrace)
        rFlags |= kPCF_GrubsPass;
}

void PlacedPayloadStory::ClassifyForWeapons(BasePayload& rPayload)
{
    AvatarHandle& h = rPayload.GetAvatar();
    if (h.IsValid())
        Postmaster::ClassifyAvatarForWeapons(h, rPayload.ReadText("StaticAspects"));
}
