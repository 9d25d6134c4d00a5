// An in-memory typed binary stream for the record tests: write through a
// StreamWriter, then read the same bytes back through a StreamReader.
#pragma once

#include <string>

#include "xbase/IXStream.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XMemStorage.h"

namespace ScriptTest
{
class Record
{
public:
    explicit Record(bool bReversed = false) : m_pStream(XMemoryStream::CreateInstance())
    {
        m_pStream->AddRef();
        writer.Attach(bReversed, m_pStream);
    }
    // A record holding exactly these bytes (mark included).
    explicit Record(const std::string& bytes) : m_pStream(XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size())))
    {
        m_pStream->AddRef();
    }
    ~Record() { m_pStream->Release(); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Everything written, the byte-order mark first.
    std::string Bytes() const
    {
        XStreamStats stats = {};
        m_pStream->Stat(&stats);
        std::string s(stats.nSize, '\0');
        uint32_t nOld = 0;
        m_pStream->Seek(0, kSeekSet, &nOld);
        m_pStream->Read(s.data(), stats.nSize, nullptr);
        m_pStream->Seek(nOld, kSeekSet, nullptr);
        return s;
    }
    // Starts reading from the beginning.
    StreamReader& Reader()
    {
        m_pStream->Seek(0, kSeekSet, nullptr);
        reader.Attach(m_pStream);
        return reader;
    }

    StreamWriter writer;
    StreamReader reader;

private:
    XMemoryStream* m_pStream;
};
} // namespace ScriptTest
