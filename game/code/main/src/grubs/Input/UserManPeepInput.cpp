// The peep's evaluated input, kept and put back around the computer
// player's trials.
#include <cstring>

#include "grubs/Input/InputSystem.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Input/UserManState.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"

using namespace UserManState;

// Writes a peep's evaluated input to a stream and reads it back: a count, that many cached values,
// the cache level and the AnyInput value. Both methods must keep this order and the 4-byte sizes;
// two channels take 4 + 8 + 4 + 4 = 20 bytes. Loading goes through locals, so a short or bad
// stream leaves the peep unchanged.
HRESULT UserMan::SavePeepInput(uint32_t uPeep, StreamWriter& rWriter)
{
    if (!CheckPeep(uPeep))
        return E_INVALIDARG;
    const UserManPeep& rPeep = g_Peeps[uPeep];
    // A count over the limit is saved as 0, since LoadPeepInput would refuse the whole record.
    const uint32_t uCount = rPeep.uCacheCount <= InputSystem::kChannelLimit ? rPeep.uCacheCount : 0;
    const float fAny = rPeep.pAnyInput && rPeep.pAnyInput->GetValueCount() > 0 ? rPeep.pAnyInput->GetValue(0) : 0.0f;
    HRESULT hr = rWriter.WriteValue(&uCount, 4);
    for (uint32_t c = 0; XSUCCEEDED(hr) && c < uCount; ++c)
        hr = rWriter.WriteValue(&rPeep.afCache[c], 4);
    if (XSUCCEEDED(hr))
        hr = rWriter.WriteValue(&rPeep.fCacheLevel, 4);
    if (XSUCCEEDED(hr))
        hr = rWriter.WriteValue(&fAny, 4);
    return hr;
}

HRESULT UserMan::LoadPeepInput(uint32_t uPeep, StreamReader& rReader)
{
    if (!CheckPeep(uPeep))
        return E_INVALIDARG;
    uint32_t uCount = 0;
    HRESULT hr = rReader.ReadValue(&uCount, 4);
    // Checked before the loop, because afValues has room for kChannelLimit values only.
    if (XFAILED(hr) || uCount > InputSystem::kChannelLimit)
        return E_FAIL;
    float afValues[InputSystem::kChannelLimit] = {};
    for (uint32_t c = 0; XSUCCEEDED(hr) && c < uCount; ++c)
        hr = rReader.ReadValue(&afValues[c], 4);
    float fLevel = 0.0f, fAny = 0.0f;
    if (XSUCCEEDED(hr))
        hr = rReader.ReadValue(&fLevel, 4);
    if (XSUCCEEDED(hr))
        hr = rReader.ReadValue(&fAny, 4);
    if (XFAILED(hr))
        return hr;
    UserManPeep& rPeep = g_Peeps[uPeep];
    std::memcpy(rPeep.afCache, afValues, sizeof(float) * uCount);
    rPeep.fCacheLevel = fLevel;
    // A peep without an AnyInput source drops the value, which was still read to keep the stream
    // in step.
    if (rPeep.pAnyInput && rPeep.pAnyInput->GetValueCount() > 0)
        rPeep.pAnyInput->SetValue(0, fAny);
    // The values are the peep's again, but the sources they came from may
    // have moved meanwhile: the next step evaluates afresh.
    rPeep.bCached = false;
    return S_OK;
}
