// Saving into and loading from memory for the story tests.
#pragma once

#include <string>

#include "support/CaptureStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace StoryTest
{
// What the save function writes after the byte-order mark.
template <class F>
std::string Saved(F&& save, bool bReversed = false)
{
    CaptureStream out;
    StreamWriter w;
    EXPECT_EQ(w.Attach(bReversed, &out), S_OK);
    EXPECT_EQ(save(w), S_OK);
    w.Close();
    return out.Text();
}

template <class F>
HRESULT Restore(const std::string& bytes, F&& load)
{
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    StreamReader r;
    HRESULT hr = r.Attach(pStream);
    if (XSUCCEEDED(hr))
        hr = load(r);
    r.Close();
    pStream->Release();
    return hr;
}

// Little-endian record bytes written by hand, mark first.
struct Bytes
{
    std::string s{"\xFF\x00", 2};
    Bytes& U8(uint8_t v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& Text(const std::string& t)
    {
        s += t;
        return *this;
    }
    // One present lexicon entry.
    Bytes& Name(uint8_t Kind, const std::string& t) { return U8(1).U8(Kind).U8(static_cast<uint8_t>(t.size())).Text(t); }
};
} // namespace StoryTest
