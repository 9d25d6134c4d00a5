// Feeds arbitrary text to the scene-script parser. A parse either fails
// cleanly or fills the tables; the script is released either way, with its
// layers' nodes. AddressSanitizer reports any bad access and LeakSanitizer
// any leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xbase/QorClassManager.h"
#include "xbase/XUnit.h"
#include "xrender/SceneScript.h"

namespace
{
void Callback(XActionBase*, XSceneFunc*) {}

struct Registration
{
    Registration()
    {
        QorRegisterAllUnitClasses();
        QorClassManager::Initialise();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static Registration s_Registration;
    const std::string text(reinterpret_cast<const char*>(pData), nSize); // NUL-terminated copy
    SceneScript* pScript = new SceneScript(1280, 720);
    pScript->AddRef();
    pScript->RegisterFunction(&Callback, "ClearZ");
    pScript->Parse(text.c_str());
    for (uint32_t i = 0; i < pScript->GetNumLayers(); ++i)
        pScript->GetLayer(i)->GetNode();
    pScript->Release();
    return 0;
}
