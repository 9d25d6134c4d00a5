// The shader runtime on OpenGL: programs are translated to GLSL 1.20 and
// compiled through the GL function table when asked; the vertex and
// fragment programs bound together are linked on first use of the pair and
// the link is kept. Parameter values live with their programs and reach GL
// when their program's link is in use.
#pragma once

#include <vector>

#include "platform/shader/XShaderRuntimeCommon.h"

class XShaderGl : public XShaderRuntimeCommon
{
public:
    static XShaderGl& Instance();
    // The GL program in use for the bound pair (0 when none).
    uint32_t GetCurrentGlProgram() const;

protected:
    void Note(const char*, uint32_t, uint32_t) override {}
    bool BackendCompile(Program& program, std::string& strListing) override;
    void BackendDestroy(Program& program) override;
    void BackendBind() override;
    void BackendUpload(Parameter& parameter) override;
    void BackendTexture(Parameter& parameter, bool bEnable) override;
    void BackendClientState(Parameter& parameter, bool bEnable) override;
    void BackendPointer(Parameter& parameter, int32_t nSize, uint32_t uType, int32_t nStride,
                        const void* pData) override;
    void BackendStateMatrix(XShaderStateMatrix eMatrix, float* pOut) override;

private:
    struct Link
    {
        uint32_t uVertex = 0, uFragment = 0;
        uint32_t uGlProgram = 0;
        bool bLinked = false;
        std::map<uint32_t, std::pair<int32_t, uint32_t>> uploaded; // parameter: location, version
    };
    Link* MakeLink(uint32_t uVertex, uint32_t uFragment);
    void Upload(Link& link, Parameter& parameter);
    void DropLinks(uint32_t uProgram);

    std::vector<Link> m_Links;
    int32_t m_nCurrent = -1;
};
