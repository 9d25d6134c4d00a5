/*
 * Holds two process-wide hooks through which a story engine plugs into the entities: a function
 * for words and an object for the rest. Both may be unset, and each setter returns what it
 * replaced so a caller can put it back.
 */
#include "grubs/framework/BaseEntity.h"

#include "grubs/framework/GameIds.h"
#include "grubs/framework/GameUnit.h"
#include "grubs/framework/SeamAudit.h"

QOR_IMPLEMENT_TASK_CLASS(BaseEntity, TaskObject, XEntityClass, &CLSID_BaseEntity, &g_GameUnit)

namespace
{
StoryAppendWordsFunc g_pfnAppendWords = nullptr;
StoryHooks g_DefaultStoryHooks;
StoryHooks* g_pStoryHooks = nullptr;
} // namespace

StoryHooks* SetStoryHooks(StoryHooks* pHooks)
{
    StoryHooks* pOld = g_pStoryHooks;
    g_pStoryHooks = pHooks;
    return pOld;
}

StoryHooks& GetStoryHooks()
{
    // Null selects the default object, so callers may use the reference unchecked.
    return g_pStoryHooks ? *g_pStoryHooks : g_DefaultStoryHooks;
}

StoryAppendWordsFunc SetStoryAppendWords(StoryAppendWordsFunc pfn)
{
    StoryAppendWordsFunc pfnOld = g_pfnAppendWords;
    g_pfnAppendWords = pfn;
    return pfnOld;
}

void AppendStoryWords(StoryHelper* pHelper, const char* pszWords)
{
    if (g_pfnAppendWords)
        g_pfnAppendWords(pHelper, pszWords);
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("StoryHooks", g_pStoryHooks != nullptr)
