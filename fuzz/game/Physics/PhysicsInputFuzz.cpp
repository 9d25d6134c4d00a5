// Outside bytes the physics reads: a stepper scene (text) and an avatar's
// 140-byte snapshot image. The first byte chooses which; a scene that reads
// is stepped a few times, an image is loaded into a live avatar.
#include <cstddef>
#include <cstdint>
#include <string>

#include "grubs/Physics/PhysicsMan.h"
#include "grubs/Physics/Postmaster.h"
#include "physstep/PhysStepScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    if (pData[0] & 1)
    {
        PhysStepScene scene;
        std::string error;
        if (scene.Parse(std::string(reinterpret_cast<const char*>(pData + 1), nSize - 1), error))
        {
            if (scene.m_uSteps > 3)
                scene.m_uSteps = 3;
            RunPhysStepScene(scene);
        }
        return 0;
    }
    if (nSize < 1 + AvatarHandle::kImageSize)
        return 0;
    Postmaster* pPost = new Postmaster();
    pPost->AddRef();
    PhysicsMan* pMan = new PhysicsMan();
    pMan->AddRef();
    pMan->Initialise();
    {
        AvatarHandle owner;
        owner.Create(kAS_Circle, -1);
        bool bValid = false;
        owner.LoadState(pData + 1, &bValid);
        AvatarHandle reference;
        reference.LoadState(pData + 1, &bValid);
        pMan->LogicalUpdate(0);
    }
    pMan->Release();
    pPost->Release();
    return 0;
}
