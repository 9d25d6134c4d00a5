/*
 * Keeps the process-wide tables of devices, sources and channels, and turns binders into datums
 * and back. The tables are packed arrays searched from the front, so the first of two equal names
 * wins. Loading a binder goes from Load to SetChannelDefinition for each channel, which builds a
 * tree of mappers by recursion and then resolves the channel's name; a Get leaf looks its source
 * up in the registry. Sources and channels must therefore be registered before a binder that names
 * them is loaded.
 */
#include "grubs/Input/InputSystem.h"

#include <string>
#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "script/ScriptDatum.h"
#include "xbase/QorPtr.h"
#include "xbase/StandardWrappers.h"
#include "xbase/XDebug.h"

namespace
{
// Entries below the count are never null, since additions refuse null and removal closes the gap;
// the searches rely on this and dereference them untested.
QorPtr<InputDevice> g_Devices[InputSystem::kDeviceLimit];
uint32_t g_DeviceCount = 0;
QorPtr<InputSource> g_Sources[InputSystem::kSourceLimit];
uint32_t g_SourceCount = 0;
std::string g_ChannelNames[InputSystem::kChannelLimit];
uint32_t g_ChannelCount = 0;
std::vector<uint8_t> g_Recorded;
std::vector<uint8_t> g_AnyInput;
// Init brackets the datum pool the device descriptions are built in.
bool g_bDatumsHeld = false;

bool SameName(const char* a, const char* b)
{
    return a && b && QorStricmp(a, b) == 0;
}
} // namespace

namespace InputSystem
{
void Init()
{
    if (!g_bDatumsHeld)
    {
        Script::Datum::Init();
        g_bDatumsHeld = true;
    }
    // Additions append, so these three become devices 0, 1 and 2 only if the table is empty at
    // this point.
    AddDevice(InputDevices::MakeKeyboard().Get());
    AddDevice(InputDevices::MakeMouse().Get());
    AddDevice(InputDevices::MakeGamePad().Get());
    // Names past the count stay in the array but can no longer be found; AddChannel overwrites
    // them. Clear leaves the channel table and the flags alone, so this is where they are emptied.
    g_ChannelCount = 0;
    g_Recorded.clear();
    g_AnyInput.clear();
}

void Clear()
{
    for (uint32_t i = 0; i < g_DeviceCount; ++i)
        g_Devices[i] = nullptr;
    g_DeviceCount = 0;
    for (uint32_t i = 0; i < g_SourceCount; ++i)
        g_Sources[i] = nullptr;
    g_SourceCount = 0;
    // The pool ends after the tables have let go of their devices, whose descriptions were built
    // in it. The flag pairs each Term with one Init, even if Clear runs twice.
    if (g_bDatumsHeld)
    {
        Script::Datum::Term();
        g_bDatumsHeld = false;
    }
}

bool AddDevice(InputDevice* pDevice)
{
    if (!QOR_CHECK(g_DeviceCount != kDeviceLimit, "g_DeviceCount != g_DeviceLimit") || !pDevice)
        return false;
    g_Devices[g_DeviceCount++] = pDevice;
    return true;
}

bool AddSource(InputSource* pSource)
{
    if (!QOR_CHECK(g_SourceCount != kSourceLimit, "g_SourceCount != g_SourceLimit") || !pSource)
        return false;
    g_Sources[g_SourceCount++] = pSource;
    return true;
}

void RemoveDevice(InputDevice* pDevice)
{
    for (uint32_t i = 0; i < g_DeviceCount; ++i)
        if (g_Devices[i].Get() == pDevice)
        {
            // The last entry moves into the place; the removed one is
            // released after the table is whole again.
            QorPtr<InputDevice> pKeep = std::move(g_Devices[i]);
            // Removal does not keep the order: taking entry 1 out of four puts entry 3 in its
            // place. An index obtained earlier may then name another device or lie beyond the
            // count.
            g_Devices[i] = std::move(g_Devices[g_DeviceCount - 1]);
            --g_DeviceCount;
            return;
        }
}

void RemoveSource(InputSource* pSource)
{
    for (uint32_t i = 0; i < g_SourceCount; ++i)
        if (g_Sources[i].Get() == pSource)
        {
            QorPtr<InputSource> pKeep = std::move(g_Sources[i]);
            g_Sources[i] = std::move(g_Sources[g_SourceCount - 1]);
            --g_SourceCount;
            return;
        }
}

InputDevice* FindDevice(const char* pszName)
{
    for (uint32_t i = 0; i < g_DeviceCount; ++i)
        if (SameName(g_Devices[i]->GetName().GetText(), pszName))
            return g_Devices[i].Get();
    return nullptr;
}

bool SetSourceValue(const char* pszSource, const char* pszAction, float fValue)
{
    InputSource* pSource = FindSource(pszSource);
    InputDevice* pDevice = pSource ? pSource->GetDevice() : nullptr;
    // A null or unknown name on either side ends up as -1, so the source is dereferenced below
    // only when it was found.
    const int32_t n = pDevice && pszAction ? pDevice->FindActionIndex(pszAction) : -1;
    if (n < 0)
        return false;
    pSource->SetValue(static_cast<uint32_t>(n), fValue);
    return true;
}

InputSource* FindSource(const char* pszName)
{
    for (uint32_t i = 0; i < g_SourceCount; ++i)
        if (SameName(g_Sources[i]->GetName(), pszName))
            return g_Sources[i].Get();
    return nullptr;
}

uint32_t GetDeviceCount()
{
    return g_DeviceCount;
}
uint32_t GetSourceCount()
{
    return g_SourceCount;
}
InputDevice* GetDevice(uint32_t uIndex)
{
    return uIndex < g_DeviceCount ? g_Devices[uIndex].Get() : nullptr;
}
InputSource* GetSource(uint32_t uIndex)
{
    return uIndex < g_SourceCount ? g_Sources[uIndex].Get() : nullptr;
}

int32_t FindChannel(const char* pszName)
{
    for (uint32_t i = 0; i < g_ChannelCount; ++i)
        if (SameName(g_ChannelNames[i].c_str(), pszName))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t AddChannel(const char* pszName)
{
    if (!QOR_CHECK(g_ChannelCount < kChannelLimit, "g_ChannelCount < g_ChannelLimit") || !pszName)
        return -1;
    g_ChannelNames[g_ChannelCount++] = pszName;
    // This is the new count and not the index: the first channel added returns 1, while
    // FindChannel gives 0 for it.
    return static_cast<int32_t>(g_ChannelCount);
}

const char* GetChannelName(uint32_t uIndex)
{
    if (!QOR_CHECK(uIndex < g_ChannelCount, "Index < g_ChannelCount"))
        return "";
    return g_ChannelNames[uIndex].c_str();
}

uint32_t GetChannelCount()
{
    return g_ChannelCount;
}

void SetChannelFlagBytes(uint32_t uChannel, uint8_t uRecorded, uint8_t uAnyInput)
{
    // Tested against the limit and not the channel count, so flags can be set for a channel before
    // its name is added.
    if (!QOR_CHECK(uChannel < kChannelLimit, "InputChannel < g_ChannelLimit"))
        return;
    // Both arrays grow together and keep equal lengths, which lets GetFlagCapacity speak for the
    // two. From empty, channel 70 takes two rounds: 64 entries, then 128.
    while (g_Recorded.size() <= uChannel)
    {
        g_Recorded.resize(g_Recorded.size() + kFlagGrowth, 0);
        g_AnyInput.resize(g_AnyInput.size() + kFlagGrowth, 0);
    }
    g_Recorded[uChannel] = uRecorded;
    g_AnyInput[uChannel] = uAnyInput;
}

uint8_t GetRecordedFlag(uint32_t uChannel)
{
    // The bound is the array's length, not the channel count. After one growth to 64 entries,
    // channel 10 reads 0 quietly if it was never set, while channel 64 is reported.
    if (!QOR_CHECK(uChannel < g_Recorded.size(), "g_RecordHead + InputChannel < g_RecordTail"))
        return 0;
    return g_Recorded[uChannel];
}

uint8_t GetAnyInputFlag(uint32_t uChannel)
{
    if (!QOR_CHECK(uChannel < g_AnyInput.size(), "g_AnyInputHead + InputChannel < g_AnyInputTail"))
        return 0;
    return g_AnyInput[uChannel];
}

uint32_t GetFlagCapacity()
{
    return static_cast<uint32_t>(g_Recorded.size());
}

bool IsActionDown(const char* pszAction)
{
    for (uint32_t i = 0; i < g_SourceCount; ++i)
    {
        InputSource* pSource = g_Sources[i].Get();
        const int32_t nIndex = pSource->GetDevice() ? pSource->GetDevice()->FindActionIndex(pszAction) : -1;
        // A partly pressed analogue action, say 0.5, does not count as down. The search goes on
        // after such a source, as another one may have the same action at full value.
        if (nIndex >= 0 && pSource->GetValue(static_cast<uint32_t>(nIndex)) >= 1.0f)
            return true;
    }
    return false;
}
} // namespace InputSystem

// Binders in their datum form.

#include <cstring>

#include "grubs/Input/InputMapGet.h"
#include "grubs/Input/InputMapMap.h"
#include "grubs/Input/InputMapXor.h"
#include "grubs/Input/InputMapper.h"
#include "script/ScriptReport.h"
#include "script/ScriptUtils.h"

namespace
{
// Returns E_FAIL so that a caller can report and leave in one statement. The node that finds the
// fault reports it; the levels above pass on a plain E_FAIL, so one fault gives one report.
HRESULT LoadFailure(const Script::Datum* pDatum, const char* pszReason)
{
    Script::Report(Script::kReport_Failure, "InputBinder::Load : *** FAILURE ***\n\t...%s ('%s')\n", pszReason,
                   pDatum->GetName().GetText());
    return E_FAIL;
}

const Script::Datum* FindChild(const Script::Datum* pDatum, const char* pszName)
{
    const int32_t nIndex = pDatum->IndexOf(pszName);
    return nIndex < 0 ? nullptr : pDatum->GetChild(nIndex);
}

HRESULT MapperFromDatum(const Script::Datum* pDatum, int32_t nDepth, QorPtr<InputMapper>* ppMapper);

// Success with a null mapper is a valid result, and the caller decides what it means: a Map
// refuses it, an Xor keeps that side empty, and at the top it goes to SetMapper as null.
HRESULT MapperFromGet(const Script::Datum* pDatum, QorPtr<InputMapper>* ppMapper)
{
    const Script::Datum* pSourceName = FindChild(pDatum, "Source");
    if (!pSourceName)
        return LoadFailure(pDatum, "missing \"Source\"");
    // An empty source unbinds the channel.
    if (pSourceName->GetValue().IsEmpty())
    {
        *ppMapper = nullptr;
        return S_OK;
    }
    InputSource* pSource = InputSystem::FindSource(pSourceName->GetValue().GetText());
    if (!pSource || !pSource->GetDevice())
        return LoadFailure(pDatum, "source not registered");
    const Script::Datum* pAction = FindChild(pDatum, "Action");
    if (!pAction)
        return LoadFailure(pDatum, "missing \"Action\"");
    const int32_t nIndex = pSource->GetDevice()->FindActionIndex(pAction->GetValue().GetText());
    if (nIndex < 0)
        return LoadFailure(pDatum, "invalid \"Action\"");
    *ppMapper = new InputMapGet(pSource, static_cast<uint32_t>(nIndex));
    return S_OK;
}

HRESULT MapperFromMap(const Script::Datum* pDatum, int32_t nDepth, QorPtr<InputMapper>* ppMapper)
{
    float afValues[4] = {};
    static const char* const c_apszNames[4] = {"?Imin", "?Imax", "?Omin", "?Omax"};
    for (uint32_t i = 0; i < 4; ++i)
        if (XFAILED(Script::ToNumber(pDatum, c_apszNames[i], &afValues[i])))
            return LoadFailure(pDatum, "missing or invalid range");
    // An empty input range would divide by zero on every evaluation.
    if (!(afValues[0] < afValues[1]))
        return LoadFailure(pDatum, "\"Imin\" not below \"Imax\"");
    // Only the input range has to be ascending; an output range from 1 to -1 is accepted. The
    // negated test above also refuses a NaN bound, for which every comparison is false.
    const Script::Datum* pChild = FindChild(pDatum, "Mapper");
    if (!pChild)
        return LoadFailure(pDatum, "missing \"Mapper\"");
    QorPtr<InputMapper> pInner;
    if (XFAILED(MapperFromDatum(pChild, nDepth + 1, &pInner)))
        return E_FAIL;
    if (!pInner)
        return LoadFailure(pDatum, "empty \"Mapper\"");
    *ppMapper = new InputMapMap(pInner.Get(), afValues[0], afValues[1], afValues[2], afValues[3]);
    return S_OK;
}

HRESULT MapperFromXor(const Script::Datum* pDatum, int32_t nDepth, QorPtr<InputMapper>* ppMapper)
{
    QorPtr<InputMapper> apChildren[2];
    static const char* const c_apszNames[2] = {"MapperA", "MapperB"};
    for (uint32_t i = 0; i < 2; ++i)
    {
        // A missing child is accepted (it reads 0.0); a present one must be
        // valid. An empty entry is how a missing child is written.
        const Script::Datum* pChild = FindChild(pDatum, c_apszNames[i]);
        if (!pChild || (pChild->GetValue().IsEmpty() && pChild->GetCount() == 0))
            continue;
        if (XFAILED(MapperFromDatum(pChild, nDepth + 1, &apChildren[i])))
            return E_FAIL;
    }
    *ppMapper = new InputMapXor(apChildren[0].Get(), apChildren[1].Get());
    return S_OK;
}

// Picks the builder by the datum's value, here with regard to case, unlike registered names. The
// depth starts at 0 and grows by one through each Map or Xor, which bounds the recursion on deeply
// nested data.
HRESULT MapperFromDatum(const Script::Datum* pDatum, int32_t nDepth, QorPtr<InputMapper>* ppMapper)
{
    if (nDepth > InputBinder::kMaxLoadDepth)
        return LoadFailure(pDatum, "mappers nested too deeply");
    const char* pszKind = pDatum->GetValue().GetText();
    if (std::strcmp(pszKind, "Get") == 0)
        return MapperFromGet(pDatum, ppMapper);
    if (std::strcmp(pszKind, "Map") == 0)
        return MapperFromMap(pDatum, nDepth, ppMapper);
    if (std::strcmp(pszKind, "Xor") == 0)
        return MapperFromXor(pDatum, nDepth, ppMapper);
    return LoadFailure(pDatum, "invalid mapper type");
}
} // namespace

// The datum's name is the channel and its value the kind of the outermost mapper. The tree is
// built completely before the binder is touched, so a definition that fails to load leaves the
// channel's present mapper in place.
HRESULT InputBinder::SetChannelDefinition(const Script::Datum* pDatum)
{
    if (!pDatum)
        return E_FAIL;
    QorPtr<InputMapper> pMapper;
    if (XFAILED(MapperFromDatum(pDatum, 0, &pMapper)))
        return E_FAIL;
    const int32_t nChannel = InputSystem::FindChannel(pDatum->GetName().GetText());
    if (nChannel < 0)
        return LoadFailure(pDatum, "invalid channel");
    return SetMapper(static_cast<uint32_t>(nChannel), pMapper.Get());
}

HRESULT InputBinder::Load(InputBinder* pBinder, const Script::Datum* pDatum)
{
    if (!pBinder || !pDatum)
        return E_FAIL;
    if (!(pDatum->GetName() == "Binder"))
        return pBinder->SetChannelDefinition(pDatum);
    HRESULT hResult = S_OK;
    // A bad channel does not stop the rest: with three children and a faulty second one, the first
    // and third are still applied and the result is E_FAIL. Channels that the datum does not name
    // keep their mappers.
    for (int32_t i = 0; i < pDatum->GetCount(); ++i)
        if (XFAILED(pBinder->SetChannelDefinition(pDatum->GetChild(i))))
            hResult = E_FAIL;
    return hResult;
}

Script::Datum* InputBinder::Save() const
{
    Script::Datum* pDatum = new Script::Datum;
    if (!pDatum)
        return nullptr;
    // This reference goes to the caller, who has to release the returned datum.
    pDatum->AddRef();
    pDatum->SetNameText("Binder");
    for (uint32_t i = 0; i < m_Mappers.size(); ++i)
    {
        // Unbound channels are left out, so loading the saved form into a binder that has them
        // bound does not unbind them.
        if (!m_Mappers[i])
            continue;
        if (!QOR_CHECK(i < InputSystem::GetChannelCount(), "Index < g_ChannelCount"))
            break;
        Script::Datum* pChild = m_Mappers[i]->Save(InputSystem::GetChannelName(i));
        if (!pChild)
            continue;
        pDatum->AddChild(pChild);
        // Drops the reference that the mapper's Save handed over; from here the parent keeps the
        // child.
        pChild->Release();
    }
    return pDatum;
}
