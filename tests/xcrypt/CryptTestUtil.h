// Hex helpers for the cipher tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const uint8_t* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i)
    {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string ToHex(const std::vector<uint8_t>& v) { return ToHex(v.data(), v.size()); }

#include <gtest/gtest.h>

#include "xbase/QorClassManager.h"
#include "xcrypt/IXCrypt.h"
#include "xcrypt/XCryptUnit.h"

// Registers the base and cipher classes with a fresh class manager, so
// objects can be made by class GUID through the registry.
class CryptClassesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QorClassManager::Shutdown();
        RegisterXBaseClasses();
        RegisterXCryptClasses();
        QorClassManager::Initialise();
    }
    void TearDown() override { QorClassManager::Shutdown(); }
};
