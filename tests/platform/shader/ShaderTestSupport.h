// Checks GLSL text with the reference compiler when it is installed.
#pragma once

#include <gtest/gtest.h>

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
