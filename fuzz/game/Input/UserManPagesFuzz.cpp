// Two kinds of outside input of the local players. The first byte chooses:
// even, the rest is a page in the page byte form, read over a dictionary
// holding the pad-binding form and a form with the same field names of
// other types, and handed to the user manager as a received pad-binding
// page, then applied to two players; odd, the rest is a text whose control
// tags are replaced. Nothing may crash, the pad-binding map may not grow
// by more than one record per page, a player's pad number stays a pad that
// exists, and no page or datum may outlive the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "grubs/Input/InputDevice.h"
#include "grubs/Input/InputSource.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/Input/PCControlTextHelper.h"
#include "grubs/Input/UserMan.h"
#include "script/ScriptDatum.h"
#include "xbase/Win32Storage.h"
#include "xbase/XMultiStorage.h"
#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"

using namespace XPlatform;

namespace
{
DataDictImpl* Dict()
{
    static Handle<DataDictImpl> s_Dict = [] {
        Handle<DataDictImpl> dict(new DataDictImpl);
        Handle<DataFormImpl> pad(new DataFormImpl("TEMPORARY_PadBinding", "Fuzz"));
        pad->AddField("GamerCode", kClassId_Uint64);
        pad->AddField("Operation", kClassId_String);
        pad->AddField("PadIndex", kClassId_Uint32);
        pad->AddField("InvitePending", kClassId_Bool);
        dict->AddForm(pad.Get());
        Handle<DataFormImpl> odd(new DataFormImpl("OddPadBinding", "Fuzz"));
        odd->AddField("GamerCode", kClassId_Uint32);
        odd->AddField("Operation", kClassId_Uint32);
        odd->AddField("PadIndex", kClassId_String);
        odd->AddField("InvitePending", kClassId_Uint64);
        dict->AddForm(odd.Get());
        return dict;
    }();
    return s_Dict.Get();
}

std::vector<QorPtr<InputSource>> g_Sources;
std::vector<Handle<GamerImpl>> g_Gamers;

class FuzzPlatform : public UserManPlatform
{
public:
    std::vector<Handle<GamerImpl>> GetGamers() override { return g_Gamers; }
};
FuzzPlatform g_Platform;

void Start()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    Script::Datum::Init();
    InputSystem::Init();
    UserMan::SetPlatform(&g_Platform);
    UserMan::Init();
    QorPtr<InputDevice> pPointer = InputDevices::MakePointer();
    g_Sources.emplace_back(new InputSource("Keyboard", InputSystem::FindDevice("Keyboard")));
    g_Sources.emplace_back(new InputSource("Mouse", InputSystem::FindDevice("Mouse")));
    for (uint32_t i = 0; i < 8; ++i)
    {
        g_Sources.emplace_back(new InputSource(("GamePad" + std::to_string(i)).c_str(), InputSystem::FindDevice("GamePad")));
        g_Sources.emplace_back(new InputSource(("Pointer" + std::to_string(i)).c_str(), pPointer.Get()));
    }
    for (QorPtr<InputSource>& pSource : g_Sources)
        InputSystem::AddSource(pSource.Get());
    for (uint64_t uCode : {1ull, 2ull, 0xFFFFFFFFFFFFFFFFull})
        g_Gamers.emplace_back(new GamerImpl(nullptr, uCode, "Fuzz", {}));
    UserMan::AddPeepWithGamer(g_Gamers[0]);
    UserMan::AddPeep();
    UserMan::SetMainPeep(0);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qor_fuzz_user_man";
    std::filesystem::create_directories(dir / "scripts");
    std::ofstream(dir / "scripts" / "PCControlTextHelper.txt")
        << "PCControlTextHelper = { Ctrl_Fire = { C = Fire; } Ctrl_Jump = { C = Jump; D = NoSuchChannel; }"
           " Ctrl_GrubMove = { C = WalkLeftRight; C = AimUpDown; } Ctrl_Start = { C = UserMenu; } }\n";
    XFileSystemStorage* pFiles = XFileSystemStorage::CreateInstance();
    pFiles->AddRef();
    pFiles->SetRoot(dir.string().c_str());
    XMultiStorage* pMulti = XMultiStorage::CreateInstance();
    pMulti->AddRef();
    pMulti->AddStorage(pFiles);
    pMulti->AddRoot("scripts", "./", nullptr);
    QorSetDefaultStorage(pMulti);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1 || nSize > 0x10000)
        return 0;
    Start();
    const int32_t nPages = DataPageImpl::GetLiveCount();
    if ((pData[0] & 1) == 0)
    {
        std::vector<uint8_t> bytes(pData + 1, pData + nSize);
        Handle<DataBuffImpl> buff(new DataBuffImpl(Dict()));
        buff->SetParts(bytes.data(), bytes.data() + bytes.size(), nullptr, nullptr);
        Handle<ObjectImpl> object;
        if (buff->ReadObject(&object))
        {
            const size_t uBefore = UserMan::GetPadBindings().size();
            Handle<DataPageImpl> page(object);
            UserMan::HandlePadBindingPage(page.Get());
            UserMan::ApplyPadBindings();
            if (UserMan::GetPadBindings().size() > uBefore + 1)
                std::abort();
            for (uint32_t i = 0; i < 2; ++i)
            {
                const int32_t nPad = UserMan::GetPadNumber(i);
                if (nPad < -1 || nPad > 7)
                    std::abort();
            }
        }
        // Keep the map small across runs.
        if (UserMan::GetPadBindings().size() > 64)
            UserMan::ClearPadBindings();
    }
    else
    {
        // A terminated copy: the string reads up to its count.
        const std::string bytes(reinterpret_cast<const char*>(pData + 1), nSize - 1);
        XString text(bytes.c_str(), static_cast<uint32_t>(bytes.size()));
        PCControlTextHelper::ReplaceTags(text, (pData[0] & 2) != 0);
    }
    if (DataPageImpl::GetLiveCount() != nPages)
        std::abort();
    return 0;
}
