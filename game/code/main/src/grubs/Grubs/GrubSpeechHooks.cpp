#include "grubs/Grubs/GrubSpeechHooks.h"
#include "grubs/framework/SeamAudit.h"

namespace
{
GrubSpeechHooks g_DefaultSpeech;
GrubSpeechHooks* g_pSpeech = nullptr;
} // namespace

void GrubSpeechHooks::Set(GrubSpeechHooks* pHooks)
{
    g_pSpeech = pHooks;
}

GrubSpeechHooks& GrubSpeechHooks::Get()
{
    return g_pSpeech ? *g_pSpeech : g_DefaultSpeech;
}

// The seam audit: whether something other than the defaults answers here.
QOR_SEAM("GrubSpeechHooks", g_pSpeech != nullptr)
