// The shader runtime on OpenGL: programs are translated to GLSL 1.20 and
// compiled through the GL function table when asked; the vertex and
// fragment programs bound together are linked on first use of the pair and
// the link is kept. Programs of the same GLSL text share one GL shader and
// their pairs one link: every model's material carries its own copy of the
// same few programs, and compiling and linking each copy again stalled the
// first frame that drew it and kept the driver's code for each copy (half a
// megabyte a link on a software renderer). Parameter values live with
// their programs and reach GL when their program's link is in use; a link
// remembers whose value each location holds, so programs sharing it take
// turns without seeing each other's values.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/shader/XShaderRuntimeCommon.h"

class XShaderGl : public XShaderRuntimeCommon
{
public:
    static XShaderGl& Instance();
    // The GL program in use for the bound pair (0 when none).
    uint32_t GetCurrentGlProgram() const;
    // How many GL shaders and links stand.
    size_t GetGlShaderCount() const { return m_Shaders.size(); }
    size_t GetLinkCount() const { return m_Links.size(); }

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
    // A GL shader and the programs whose text it was compiled from.
    struct Shader
    {
        uint32_t uGlShader = 0;
        uint32_t uUsers = 0;
        std::string strListing; // what its compilation reported
    };
    struct Default
    {
        XShaderType type;
        int32_t nCount = 1;
        std::vector<float> values;
    };
    struct Link
    {
        uint32_t uVertexShader = 0, uFragmentShader = 0; // GL shaders (0: none for the stage)
        uint32_t uGlProgram = 0;
        bool bLinked = false;
        std::map<uint32_t, int32_t> locations;                 // parameter: location
        std::map<int32_t, std::pair<uint32_t, uint32_t>> held; // location: parameter, version in GL
        std::map<int32_t, Default> defaults;                   // location: its value as linked
        uint32_t uLastVertex = 0, uLastFragment = 0;           // the programs bound on it last
    };
    Link* MakeLink(uint32_t uVertex, uint32_t uFragment);
    void Upload(Link& link, Parameter& parameter);
    void DropLinks(uint32_t uGlShader);
    bool IsBound(uint32_t uProgram) const;

    std::map<std::pair<bool, std::string>, Shader> m_Shaders; // by stage (fragment) and text
    std::vector<Link> m_Links;
    int32_t m_nCurrent = -1;
};
