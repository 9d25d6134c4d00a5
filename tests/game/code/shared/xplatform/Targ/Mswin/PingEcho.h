// What the switch's tests and benchmarks exchange: a dictionary of one form,
// "Ping" with a 32-bit "Value", and a target that answers every page.
#pragma once

#include <string>

#include "script/ScriptDatum.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/SwitchImpl.h"
#include "xplatform/Impl/TargetImpl.h"

namespace PingEcho
{
inline XPlatform::Handle<XPlatform::DataDictImpl> MakeDict()
{
    XPlatform::Handle<XPlatform::DataDictImpl> dict(new XPlatform::DataDictImpl);
    const std::string text = "data_forms = { Ping = { Value = kClassId_Uint32; } }";
    Script::Datum* pForms = Script::Datum::LoadText(text.data(), static_cast<uint32_t>(text.size()), "forms");
    dict->LoadForms(pForms, "Matron");
    pForms->Release();
    return dict;
}

// Answers every page with a new page of the same value on the main pipe,
// as a service builds its answers.
class EchoTarget : public XPlatform::TargetImpl
{
public:
    explicit EchoTarget(XPlatform::SwitchImpl* pSwitch) : m_pSwitch(pSwitch) {}
    bool Despatch(const XPlatform::Handle<XPlatform::DataPageImpl>& page) override
    {
        XPlatform::Handle<XPlatform::DataPageImpl> answer = m_pSwitch->CreatePage("Ping");
        answer->MustSetUint32("Value", page->MustGetUint32("Value"));
        m_pSwitch->PostToMethods(answer);
        return true;
    }

private:
    // The switch outlives its target.
    XPlatform::SwitchImpl* m_pSwitch;
};
} // namespace PingEcho
