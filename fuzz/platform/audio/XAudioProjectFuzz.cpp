// Feeds arbitrary bytes to the event-project parser: it either refuses the
// text with a reason or gives a project whose indices all hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/XAudioProject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    XAudioProjectDef project;
    std::string error;
    if (!XParseAudioProject(pData, static_cast<uint32_t>(nSize), &project, &error))
        return error.empty() ? (abort(), 0) : 0;
    for (const XAudioGroupDef& group : project.Groups)
        for (uint32_t uEvent : group.Events)
            if (uEvent >= project.Events.size())
                abort();
    for (const XAudioEventDef& event : project.Events)
        if (event.uGroup >= project.Groups.size() || event.uCategory >= kAudioCategoryCount)
            abort();
    return 0;
}
