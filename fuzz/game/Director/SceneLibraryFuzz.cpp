// Feeds arbitrary datum text to the scene library ("common:/Efmv/
// SceneLibrary.txt"): scenes, their track counts and tracks, the tracks'
// criteria and events, and the category list naming scenes. Whatever the
// text, every track a scene names lies in the track table, every event a
// track names in the event table with a known type, and every group entry
// names a scene or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../script/KeepDatumPool.h"
#include "grubs/Director/SceneLibrary.h"
#include "script/ScriptDatum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    KeepDatumPool();
    if (nSize > 65536)
        return 0;
    Script::Datum::Init();
    {
        const std::string text(reinterpret_cast<const char*>(pData), nSize);
        SceneLibrary library;
        library.LoadText(text.c_str(), "fuzz");
        for (uint32_t s = 0; s < library.GetSceneCount(); ++s)
        {
            const SceneLibrary::Scene* pScene = library.GetScene(s);
            if (!pScene || pScene->m_uTrackCount > SceneLibrary::kTracks_Max ||
                library.FindScene(pScene->m_strName.c_str()) < 0)
                std::abort();
            for (uint32_t t = 0; t < pScene->m_uTrackCount; ++t)
            {
                const SceneTrack* pTrack = library.GetTrack(s, t);
                if (!pTrack)
                    std::abort();
                for (uint32_t e = 0; e < pTrack->m_uEventCount; ++e)
                {
                    const SceneEvent* pEvent = library.GetEvent(pTrack->m_uFirstEvent + e);
                    if (!pEvent || pEvent->GetType() >= kEvent_Count)
                        std::abort();
                }
            }
        }
        for (const SceneLibrary::Category& category : library.GetCategories())
            for (const std::vector<int32_t>& group : category.m_Groups)
                for (int32_t nScene : group)
                    if (nScene >= static_cast<int32_t>(library.GetSceneCount()) || nScene < -1)
                        std::abort();
    }
    if (Script::Datum::GetLiveCount() != 0)
        std::abort();
    Script::Datum::Term();
    return 0;
}
