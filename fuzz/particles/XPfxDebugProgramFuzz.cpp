// Feeds arbitrary bytes to the particle debug program files: the input,
// split at its first NUL into a vertex and a fragment program, is written to
// two files that the basic quad then reads. The programs must be read
// within their limits (8192 and 4096 bytes) and the quad built either way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "particles/XPfxEmitter.h"
#include "support/EngineStart.h"
#include "xbase/QorObjectHelpers.h"
#include "xs/XS_PsGeometry.h"
#include "xs/XS_PsShaders.h"

namespace
{
std::string g_Folder;

bool WriteFile(const std::string& path, const uint8_t* p, size_t n)
{
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bOk = (n == 0 || std::fwrite(p, 1, n, pFile) == n);
    return std::fclose(pFile) == 0 && bOk;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    QorStartEngineOnce();
    if (g_Folder.empty())
    {
        // In memory: truncating a file on a disk mounted with discard waits
        // for the disk.
        char szTemplate[] = "/dev/shm/qor-pfx-fuzz-XXXXXX";
        if (!mkdtemp(szTemplate))
            std::abort();
        g_Folder = szTemplate;
    }
    const uint8_t* pSplit = static_cast<const uint8_t*>(std::memchr(pData, 0, nSize));
    const size_t nVertex = pSplit ? static_cast<size_t>(pSplit - pData) : nSize;
    const std::string vs = g_Folder + "/particle.vs", fs = g_Folder + "/particle.fs";
    if (!WriteFile(vs, pData, nVertex) ||
        !WriteFile(fs, pSplit ? pSplit + 1 : pData, pSplit ? nSize - nVertex - 1 : 0))
        std::abort();
    XPfxSetDebugProgramFiles(vs.c_str(), fs.c_str());
    XPfxEmitter* pEmitter = QorCreateInstance<XPfxEmitter>();
    pEmitter->AddRef();
    pEmitter->BuildBasicQuad();
    XPfxSetDebugProgramFiles(nullptr, nullptr);
    auto* pShape = QorDynamicCast<XPsShape>(pEmitter->m_pMeshShape.Get());
    auto* pShader = pShape ? QorDynamicCast<XPsShaderInstance>(pShape->m_pShader.Get()) : nullptr;
    XPsShaderPrototype* pPrototype = pShader ? pShader->GetPrototype() : nullptr;
    if (!pPrototype || !pPrototype->GetVertProg() || !pPrototype->GetFragProg() ||
        pPrototype->GetVertProg()->m_strShaderProg.GetLength() > 8192 ||
        pPrototype->GetFragProg()->m_strShaderProg.GetLength() > 4096)
        __builtin_trap();
    pEmitter->Release();
    return 0;
}
