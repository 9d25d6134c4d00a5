// Stand-ins for the engine's text and mesh instances, shared by the GUI's
// widget tests, the front end's tests and the front end's benchmark: no
// test framework in here, so that a benchmark can use it without one.
// Each fixture installs them through the GUI's graphics factories.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiTextItemImpl.h"

namespace FeTest
{
// What the fakes and the fixtures' hooks report, in order.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// Every text 10 wide; where and at what font scale it was last placed is
// kept, and the texts alive are listed in the order they were made.
struct NullText : Gui::TextGraphics
{
    NullText() { Live().push_back(this); }
    ~NullText() override { Live().erase(std::remove(Live().begin(), Live().end(), this), Live().end()); }
    static std::vector<NullText*>& Live()
    {
        static std::vector<NullText*> live;
        return live;
    }
    void SetText(const char*) override {}
    float GetTextWidth() override { return 10.0f; }
    void SetJustification(int32_t) override {}
    void SetOn(bool) override {}
    void SetBackLayer(bool) override {}
    void SetColour(const Gui::Colour&) override {}
    void SetGradient(const Gui::Colour&, const Gui::Colour&) override {}
    void SetBackColour(const Gui::Colour&) override {}
    float Scroll(float, float) override { return -1.0f; }
    void Place(int32_t, const Gui::Transform& world, float fScale) override
    {
        m_World = world;
        m_fScale = fScale;
    }
    Gui::Transform m_World;
    float m_fScale = 0.0f;
};

// A mesh with no clips and no shader; where it was last placed is kept.
struct NullMesh : Gui::MeshGraphics
{
    void SetOn(bool) override {}
    int32_t FindAnim(const char*) override { return -1; }
    bool PlayAnim(const char*, uint8_t, float, int32_t* pnHandle) override
    {
        *pnHandle = -1;
        return false;
    }
    void StopAnims(int32_t) override {}
    void SetPose(int32_t, float, float) override {}
    bool IsFinished(int32_t) override { return true; }
    float GetAnimLength(int32_t) override { return 1.0f; }
    void SetTint(const float*) override {}
    void Place(int32_t, const XMatrix43f& matrix) override { m_Matrix = matrix; }
    bool GetWorldPosition(float*) override { return false; }
    int32_t SetShaderValue(const char*, const char*, const float*, uint32_t) override
    {
        return Gui::kShaderValue_NoShader;
    }
    XMatrix43f m_Matrix = {};
};

// A mesh that logs its tints and shader writes by its name.
struct LoggingMesh : NullMesh
{
    explicit LoggingMesh(std::string strName) : m_strName(std::move(strName)) {}
    void SetTint(const float* pf) override
    {
        Log().push_back(m_strName + " tint " + std::to_string(int(pf[0])) + std::to_string(int(pf[1])) +
                        std::to_string(int(pf[2])) + std::to_string(int(pf[3])));
    }
    int32_t SetShaderValue(const char* pszShader, const char* pszParam, const float* pf, uint32_t n) override
    {
        std::string line = m_strName + " " + pszShader + " " + pszParam;
        for (uint32_t i = 0; i < n; ++i)
            line += " " + std::to_string(pf[i]).substr(0, 4);
        Log().push_back(line);
        return Gui::kShaderValue_Set;
    }
    std::string m_strName;
};
} // namespace FeTest
