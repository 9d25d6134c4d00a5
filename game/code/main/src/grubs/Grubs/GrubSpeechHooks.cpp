#include "grubs/Grubs/GrubSpeechHooks.h"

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
