// Checks GLSL text with the reference compiler when it is installed, and
// draws one quad over a 16 x 16 target for the tests that read pixels.
#pragma once

#include <gtest/gtest.h>
#include <GL/gl.h>

#include "platform/gl/XGlFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

inline bool ShaderHaveValidator()
{
    return std::system("command -v glslangValidator >/dev/null 2>&1") == 0;
}

// Empty when the text passes; the validator's report otherwise.
inline std::string ShaderValidate(const std::string& strGlsl, bool bFragment)
{
    const std::string strPath = ::testing::TempDir() + "qor_shader_" + std::to_string(::getpid()) +
                                (bFragment ? ".frag" : ".vert");
    std::ofstream(strPath) << strGlsl;
    std::string strOut;
    if (FILE* p = ::popen(("glslangValidator " + strPath + " 2>&1").c_str(), "r"))
    {
        char ac[512];
        while (std::fgets(ac, sizeof(ac), p))
            strOut += ac;
        const int nStatus = ::pclose(p);
        std::remove(strPath.c_str());
        return nStatus == 0 ? std::string() : strOut + "\n" + strGlsl;
    }
    return "cannot run glslangValidator";
}

#define QOR_EXPECT_VALID_GLSL(text, fragment)                                                                 \
    do                                                                                                        \
    {                                                                                                         \
        if (!ShaderHaveValidator())                                                                           \
            GTEST_SKIP() << "glslangValidator is not installed (package glslang-tools): GLSL not validated";  \
        EXPECT_EQ(ShaderValidate(text, fragment), "");                                                        \
    } while (0)

// Clears colour and depth, fills the 16 x 16 viewport with one quad through
// the GL table and reads the middle pixel.
inline void ShaderDrawQuad(uint8_t* pRgba)
{
    static const float c_afQuad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    g_Gl.Viewport(0, 0, 16, 16);
    g_Gl.ClearColor(0, 0, 0, 0);
    g_Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g_Gl.EnableClientState(GL_VERTEX_ARRAY);
    g_Gl.VertexPointer(2, GL_FLOAT, 0, c_afQuad);
    g_Gl.DrawArrays(GL_QUADS, 0, 4);
    g_Gl.DisableClientState(GL_VERTEX_ARRAY);
    g_Gl.ReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pRgba);
}
