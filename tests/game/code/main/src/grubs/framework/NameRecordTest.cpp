#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grubs/framework/NameRecord.h"
#include "support/CaptureStream.h"
#include "xbase/QorObject.h"
#include "xbase/QorPtr.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace
{
// A memory stream seen only as a stream: the reader cannot read it in place
// and reads it ahead in blocks instead.
class OpaqueStream : public QorObject<IXStream, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(OpaqueStream)
    QOR_BEGIN_INTERFACE_MAP(OpaqueStream)
        QOR_INTERFACE_ENTRY(IXStream)
        QOR_INTERFACE_ENTRY(IXSequentialStream)
    QOR_END_INTERFACE_MAP()

public:
    explicit OpaqueStream(IXStream* pInner) : m_pInner(pInner) {}
    HRESULT Read(void* pBuffer, uint32_t nCount, uint32_t* pnRead) override { return m_pInner->Read(pBuffer, nCount, pnRead); }
    HRESULT Write(const void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Seek(uint32_t nOffset, uint32_t nOrigin, uint32_t* pnOld) override { return m_pInner->Seek(nOffset, nOrigin, pnOld); }
    HRESULT SetSize(uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(XStreamStats* pStats) override { return m_pInner->Stat(pStats); }

private:
    IXStream* m_pInner;
};

struct Name
{
    bool bPresent;
    uint8_t Kind;
    std::string Text;
};

// Codes with names of every length from 1 to 64, every fifth code empty:
// more bytes than one read-ahead block, so entries cross block edges.
std::vector<Name> ManyNames(uint32_t n)
{
    std::vector<Name> names;
    for (uint32_t i = 0; i < n; ++i)
    {
        std::string text(1 + (i * 7) % 64, 'a');
        for (size_t k = 0; k < text.size(); ++k)
            text[k] = static_cast<char>('a' + (i + k * 3) % 26);
        names.push_back({i % 5 != 3, static_cast<uint8_t>(i % 5), text});
    }
    return names;
}

std::string Write(const std::vector<Name>& names, bool bReversed, HRESULT* phr = nullptr)
{
    CaptureStream out;
    StreamWriter w;
    EXPECT_EQ(w.Attach(bReversed, &out), S_OK);
    std::vector<uint8_t> scratch;
    HRESULT hr = NameRecord::Write(w, static_cast<uint32_t>(names.size()), scratch,
                                   [&](uint32_t i, uint8_t& rKind, const char*& rpName, uint32_t& rnLength) {
                                       rKind = names[i].Kind;
                                       rpName = names[i].Text.data();
                                       rnLength = static_cast<uint32_t>(names[i].Text.size());
                                       return names[i].bPresent;
                                   });
    if (phr)
        *phr = hr;
    w.Close();
    return out.Text();
}

HRESULT Read(const std::string& bytes, bool bOpaque, std::vector<NameRecord::Entry>& rEntries)
{
    QorPtr<XMemoryStream> pMemory(XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size())));
    OpaqueStream opaque(pMemory.Get());
    StreamReader r;
    HRESULT hr = r.Attach(bOpaque ? static_cast<IXStream*>(&opaque) : pMemory.Get());
    if (XSUCCEEDED(hr))
        hr = NameRecord::Read(r, rEntries);
    r.Close();
    return hr;
}

void ExpectEntries(const std::vector<NameRecord::Entry>& entries, const std::vector<Name>& names)
{
    ASSERT_EQ(entries.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(entries[i].m_bPresent, names[i].bPresent);
        if (!names[i].bPresent)
            continue;
        EXPECT_EQ(entries[i].m_Kind, names[i].Kind);
        EXPECT_EQ(std::string(entries[i].m_aName, entries[i].m_nLength), names[i].Text);
    }
}
} // namespace

// The record reads back the same in both byte orders, from a stream in memory
// (parsed in place) and from any other stream (read ahead in blocks, entries
// crossing the blocks' edges); a vector that held a longer record with other
// entries is reused and holds exactly the new one.
TEST(NameRecordTest, ReadsBackWhatWasWrittenFromEveryKindOfStream)
{
    const std::vector<Name> many = ManyNames(900);
    std::vector<Name> few = ManyNames(40);
    for (Name& rName : few)
        rName.bPresent = !rName.bPresent;
    for (bool bReversed : {false, true})
        for (bool bOpaque : {false, true})
        {
            SCOPED_TRACE(std::string(bReversed ? "reversed" : "native") + (bOpaque ? ", read ahead" : ", in place"));
            const std::string bytes = Write(many, bReversed);
            ASSERT_GT(bytes.size(), 16384u);
            std::vector<NameRecord::Entry> entries;
            ASSERT_EQ(Read(bytes, bOpaque, entries), S_OK);
            ExpectEntries(entries, many);
            ASSERT_EQ(Read(Write(few, bReversed), bOpaque, entries), S_OK);
            ExpectEntries(entries, few);
        }
}

// A record cut anywhere, or holding a bad kind or length, fails and leaves
// no entries; a name the record cannot hold is refused when written.
TEST(NameRecordTest, BadRecordsFailAndUnholdableNamesAreNotWritten)
{
    const std::vector<Name> names = ManyNames(20);
    const std::string bytes = Write(names, false);
    for (bool bOpaque : {false, true})
    {
        std::vector<NameRecord::Entry> entries;
        for (size_t nCut : {size_t(7), bytes.size() / 2, bytes.size() - 1})
        {
            ASSERT_EQ(Read(bytes, bOpaque, entries), S_OK);
            EXPECT_TRUE(XFAILED(Read(bytes.substr(0, nCut), bOpaque, entries))) << nCut;
            EXPECT_TRUE(entries.empty());
        }
        // The first entry's kind (after the 2-byte mark, the count and the
        // present byte), then its length.
        for (size_t nAt : {size_t(7), size_t(8)})
        {
            std::string bad = bytes;
            bad[nAt] = static_cast<char>(nAt == 7 ? 5 : 65);
            EXPECT_TRUE(XFAILED(Read(bad, bOpaque, entries))) << nAt;
            EXPECT_TRUE(entries.empty());
        }
    }
    for (const std::string& text : {std::string(), std::string(65, 'x')})
    {
        HRESULT hr = S_OK;
        Write({{true, 0, "Fine"}, {true, 0, text}}, false, &hr);
        EXPECT_EQ(hr, E_INVALIDARG) << text.size();
    }
    HRESULT hr = E_FAIL;
    Write({{true, 0, std::string(64, 'x')}}, false, &hr);
    EXPECT_EQ(hr, S_OK);
}

namespace
{
// The offset of each present code's name in a record written by Write.
std::vector<size_t> NameOffsets(const std::string& bytes)
{
    std::vector<size_t> offsets;
    for (size_t at = 6; at < bytes.size();)
    {
        if (!bytes[at])
        {
            ++at;
            continue;
        }
        offsets.push_back(at + 3);
        at += 3 + static_cast<uint8_t>(bytes[at + 2]);
    }
    return offsets;
}
} // namespace

// Names are printable text: the words the data generator writes read back,
// and a control byte or a byte past '~' inside a name (a damaged record that
// would otherwise read whole with one word spelt differently) fails the read,
// in place and read ahead, wherever the name lies in the record; such a name
// is refused when written too.
TEST(NameRecordTest, NamesHoldOnlyPrintableLetters)
{
    std::string lowPrintable, highPrintable;
    for (int c = 0x20; c < 0x60; ++c)
        lowPrintable += static_cast<char>(c);
    for (int c = 0x5F; c <= 0x7E; ++c)
        highPrintable += static_cast<char>(c);
    struct Case
    {
        const char* pszWhat;
        std::string Text;
        bool bReads;
    };
    const Case cases[] = {
        {"a long word", "JetPackManoeuverabilityMultiplier", true},
        {"wildcards and marks", "...", true},
        {"space to '_'", lowPrintable, true},
        {"'_' to '~'", highPrintable, true},
        {"a control byte", std::string("Jet\x01Pack"), false},
        {"a tab", "Jet\tPack", false},
        {"a line end", "JetPack\n", false},
        {"a zero byte", std::string("Jet\0Pack", 8), false},
        {"delete", "Jet\x7fPack", false},
        {"0x80", "Jet\x80Pack", false},
        {"a flipped letter", "JetPack\xb2", false},
        {"0xff", "\xff", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        HRESULT hr = E_FAIL;
        Write({{true, 0, "Fine"}, {true, 1, c.Text}}, false, &hr);
        EXPECT_EQ(hr, c.bReads ? S_OK : E_INVALIDARG);
        // The record is written with a good name of the same length and the
        // letters put in after.
        std::string bytes = Write({{true, 0, "Fine"}, {false, 0, ""}, {true, 1, std::string(c.Text.size(), 'x')}}, false);
        const std::vector<size_t> offsets = NameOffsets(bytes);
        ASSERT_EQ(offsets.size(), 2u);
        bytes.replace(offsets[1], c.Text.size(), c.Text);
        for (bool bOpaque : {false, true})
        {
            std::vector<NameRecord::Entry> entries;
            EXPECT_EQ(XSUCCEEDED(Read(bytes, bOpaque, entries)), c.bReads) << bOpaque;
            if (c.bReads)
                ExpectEntries(entries, {{true, 0, "Fine"}, {false, 0, ""}, {true, 1, c.Text}});
            else
                EXPECT_TRUE(entries.empty());
        }
    }
    // A bad letter in any name of a record longer than one read-ahead block,
    // so some names cross a block's edge and are read piece by piece.
    const std::string many = Write(ManyNames(900), false);
    const std::vector<size_t> offsets = NameOffsets(many);
    ASSERT_GT(offsets.size(), 700u);
    for (size_t i = 0; i < offsets.size(); ++i)
        for (bool bOpaque : {false, true})
        {
            std::string bad = many;
            bad[offsets[i]] = static_cast<char>(0xC1);
            std::vector<NameRecord::Entry> entries;
            EXPECT_TRUE(XFAILED(Read(bad, bOpaque, entries))) << i << (bOpaque ? " read ahead" : " in place");
            EXPECT_TRUE(entries.empty());
        }
}
