/*
 * Builds the whole span file in memory, then writes it with one call, so encoding is finished
 * before the output is opened.
 */
#include "landscape/SpanFile.h"

#include "landscape/SpanArray.h"
#include "xbase/IXStream.h"
#include "xbase/XSaveFile.h"

std::vector<uint8_t> EncodeSpanFile(const SpanArray& rSpans)
{
    std::vector<uint8_t> out;
    uint32_t nLines = rSpans.GetNumLines();
    uint32_t nNodes = rSpans.GetNumNodes();
    // Eight header bytes, four per line and five per node: 2 lines and 3 nodes take 31 bytes.
    out.reserve(8 + 4 * nLines + 5 * nNodes);
    // Keeps the low 16 bits, low byte first: 0x1234 is stored as 34 12.
    auto Put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    Put16(0);
    Put16(rSpans.GetMaxLineLength());
    Put16(nLines);
    Put16(nNodes);
    for (uint32_t x = 0; x < nLines; ++x)
    {
        Put16(rSpans.GetLine(x).SpanIndex);
        Put16(rSpans.GetLine(x).NumSpans);
    }
    for (uint32_t n = 0; n < nNodes; ++n)
    {
        const SpanNode& rNode = rSpans.GetNode(n);
        Put16(rNode.Start());
        Put16(rNode.End());
        out.push_back(static_cast<uint8_t>(rNode.Element()));
    }
    return out;
}

HRESULT SaveSpanFile(const SpanArray& rSpans, const char* pszPath)
{
    std::vector<uint8_t> bytes = EncodeSpanFile(rSpans);
    XSaveFile save;
    HRESULT hr = save.Open(pszPath);
    if (XSUCCEEDED(hr))
        hr = save.GetStream()->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
    // Commits only after a successful write; the first failure is what the caller gets.
    if (XSUCCEEDED(hr))
        hr = save.Commit();
    return hr;
}
