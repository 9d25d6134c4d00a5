// A front-end script's lines in step order, as the program runs write them
// (docs/scripted-runs.md, "Front-end scripts"): from step 40 on, a GUI line
// at the step reached (it holds the script's step until it is done, so the
// lines after it keep their distance from it), a source's value or a key
// held and let go followed by the steps a screen's swing or fade takes.
#pragma once

#include <cstdint>
#include <string>

class FrontEndScriptWriter
{
public:
    explicit FrontEndScriptWriter(const char* pszTitle) : m_Text(std::string("# ") + pszTitle + "\n") {}
    void Gui(const std::string& line) { Line(line); }
    // A source's value, then the steps until the next line.
    void Set(const std::string& sourceAction, const char* pszValue, uint32_t uAfter)
    {
        Line(sourceAction + " " + pszValue);
        m_uStep += uAfter;
    }
    void Key(const char* pszKey, uint32_t uHold, uint32_t uAfter)
    {
        Set(std::string("Keyboard ") + pszKey, "1", uHold);
        Set(std::string("Keyboard ") + pszKey, "0", uAfter);
    }
    // The mouse moves every pointer source alike.
    void Pointer(const char* pszAxis, const char* pszValue, uint32_t uAfter)
    {
        for (int i = 0; i < 8; ++i)
            Line("Pointer" + std::to_string(i) + " GuiPos" + pszAxis + " " + pszValue);
        m_uStep += uAfter;
    }
    // A screenshot a few steps on from the lines before it (a mark at the
    // step of a GUI line that still waits would be taken before it is done).
    void Shot(const char* pszName)
    {
        m_uStep += 10;
        Line(std::string("Screenshot ") + pszName);
        m_uStep += 10;
    }
    void Pass(uint32_t uSteps) { m_uStep += uSteps; }
    const std::string& Text() const { return m_Text; }

private:
    void Line(const std::string& line) { m_Text += std::to_string(m_uStep) + " " + line + "\n"; }

    std::string m_Text;
    uint32_t m_uStep = 40;
};
