// Reading a picture's words as a person does, through Debian's OCR engine
// (tesseract, English): a region of a screenshot is made ink on paper (each
// pixel's distance from the region's commonest colour, so light text on a
// dark panel and dark text on a light button read alike), scaled up so its
// letters stand tall enough for the engine, and read. The tests count the
// words read back exactly against the words the screen should show.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/BmpFrame.h"

namespace Ocr
{
// A region of a picture, in pixels, the right and bottom edges excluded.
struct Rect
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The region of a picture given in fractions of its width and height.
inline Rect Part(const BmpFrame& frame, float fx0, float fy0, float fx1, float fy1)
{
    return {static_cast<int32_t>(fx0 * frame.nWidth), static_cast<int32_t>(fy0 * frame.nHeight),
            static_cast<int32_t>(fx1 * frame.nWidth), static_cast<int32_t>(fy1 * frame.nHeight)};
}

// Output of a command, or empty when it cannot be run.
inline std::string Run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// The engine is installed with its English data (scripts/deps --dev).
inline bool Available()
{
    return Run("tesseract --list-langs 2>&1").find("\neng") != std::string::npos;
}

// The commonest colour (to 5 bits a channel) of a region: the panel or
// background behind a text.
inline void Paper(const BmpFrame& frame, Rect r, float afPaper[3])
{
    std::vector<uint32_t> counts(32768, 0);
    uint32_t uPaper = 0;
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x)
        {
            const uint8_t* p = frame.At(x, y);
            const uint32_t u = (uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3);
            if (++counts[u] > counts[uPaper])
                uPaper = u;
        }
    afPaper[0] = float(((uPaper >> 10) & 31) * 8 + 4);
    afPaper[1] = float(((uPaper >> 5) & 31) * 8 + 4);
    afPaper[2] = float((uPaper & 31) * 8 + 4);
}

// The region as ink on paper: each pixel is paper (255) where it has the
// commonest colour about it (within a few cells of kCell pixels: a button's
// body under its caption, the panel under a label), darker the further its
// colour is from that, scaled up nScale times (bilinear). A caption whose
// button is a different colour from the screen behind it reads as well as
// a label on the screen itself; the buttons' edges become thin lines.
inline std::vector<uint8_t> InkOnPaper(const BmpFrame& frame, Rect r, int32_t nScale, int32_t* pWidth,
                                       int32_t* pHeight)
{
    constexpr int32_t kCell = 24;
    r.x0 = std::clamp(r.x0, 0, frame.nWidth), r.x1 = std::clamp(r.x1, r.x0, frame.nWidth);
    r.y0 = std::clamp(r.y0, 0, frame.nHeight), r.y1 = std::clamp(r.y1, r.y0, frame.nHeight);
    const int32_t w = r.x1 - r.x0, h = r.y1 - r.y0;
    const int32_t cw = (w + kCell - 1) / kCell, ch = (h + kCell - 1) / kCell;
    std::vector<float> paper(static_cast<size_t>(std::max(cw, 0)) * std::max(ch, 0) * 3);
    for (int32_t cy = 0; cy < ch; ++cy)
        for (int32_t cx = 0; cx < cw; ++cx)
        {
            const Rect around = {r.x0 + std::max(cx - 1, 0) * kCell, r.y0 + std::max(cy - 1, 0) * kCell,
                                 std::min(r.x0 + (cx + 2) * kCell, r.x1), std::min(r.y0 + (cy + 2) * kCell, r.y1)};
            Paper(frame, around, &paper[(static_cast<size_t>(cy) * cw + cx) * 3]);
        }
    std::vector<float> ink(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const uint8_t* p = frame.At(r.x0 + x, r.y0 + y);
            const float* pPaper = &paper[(static_cast<size_t>(y / kCell) * cw + x / kCell) * 3];
            float f = 0.0f;
            for (int c = 0; c < 3; ++c)
                f += (p[c] - pPaper[c]) * (p[c] - pPaper[c]);
            // Full ink at a third of the way across the colour cube.
            ink[static_cast<size_t>(y) * w + x] = std::min(std::sqrt(f) / 150.0f, 1.0f);
        }
    // The edges of boxes and panels are straight runs of ink far longer
    // than a letter's stroke: they are taken out, so the engine reads the
    // caption rather than a frame round it.
    constexpr int32_t kLine = 3 * kCell;
    std::vector<uint8_t> line(ink.size(), 0);
    const auto mark = [&](bool bRows) {
        const int32_t nOuter = bRows ? h : w, nInner = bRows ? w : h;
        for (int32_t o = 0; o < nOuter; ++o)
            for (int32_t i = 0; i < nInner;)
            {
                const auto index = [&](int32_t k) { return bRows ? static_cast<size_t>(o) * w + k : static_cast<size_t>(k) * w + o; };
                int32_t j = i;
                while (j < nInner && ink[index(j)] > 0.3f)
                    ++j;
                if (j - i >= kLine)
                    for (int32_t k = i; k < j; ++k)
                        line[index(k)] = 1;
                i = j > i ? j : i + 1;
            }
    };
    mark(true);
    mark(false);
    for (size_t i = 0; i < ink.size(); ++i)
        if (line[i])
            ink[i] = 0.0f;
    *pWidth = w * nScale;
    *pHeight = h * nScale;
    std::vector<uint8_t> out(static_cast<size_t>(*pWidth) * *pHeight, 255);
    for (int32_t y = 0; y < *pHeight; ++y)
        for (int32_t x = 0; x < *pWidth; ++x)
        {
            const float gx = std::clamp((x + 0.5f) / nScale - 0.5f, 0.0f, std::max(w - 1.0f, 0.0f));
            const float gy = std::clamp((y + 0.5f) / nScale - 0.5f, 0.0f, std::max(h - 1.0f, 0.0f));
            const int32_t ix = static_cast<int32_t>(gx), iy = static_cast<int32_t>(gy);
            const int32_t jx = std::min(ix + 1, w - 1), jy = std::min(iy + 1, h - 1);
            const float fx = gx - ix, fy = gy - iy;
            const auto at = [&](int32_t u, int32_t v) { return ink[static_cast<size_t>(v) * w + u]; };
            const float f = (at(ix, iy) * (1 - fx) + at(jx, iy) * fx) * (1 - fy) +
                            (at(ix, jy) * (1 - fx) + at(jx, jy) * fx) * fy;
            out[static_cast<size_t>(y) * *pWidth + x] = static_cast<uint8_t>(255.0f - 255.0f * f);
        }
    return out;
}

// The frame shrunk by the factor, each pixel the mean of its square: the
// ink is told from the paper about each small patch of a region, which
// lies all inside a stroke of letters drawn large (a wordmark) unless they
// are shrunk first.
inline BmpFrame Shrunk(const BmpFrame& frame, int32_t nFactor)
{
    BmpFrame out;
    if (nFactor < 1 || frame.IsEmpty())
        return out;
    out.nWidth = frame.nWidth / nFactor;
    out.nHeight = frame.nHeight / nFactor;
    out.rgb.resize(static_cast<size_t>(out.nWidth) * out.nHeight * 3);
    for (int32_t y = 0; y < out.nHeight; ++y)
        for (int32_t x = 0; x < out.nWidth; ++x)
            for (int32_t c = 0; c < 3; ++c)
            {
                int32_t nSum = 0;
                for (int32_t k = 0; k < nFactor; ++k)
                    for (int32_t j = 0; j < nFactor; ++j)
                        nSum += frame.At(x * nFactor + j, y * nFactor + k)[c];
                out.rgb[(static_cast<size_t>(y) * out.nWidth + x) * 3 + static_cast<size_t>(c)] =
                    static_cast<uint8_t>(nSum / (nFactor * nFactor));
            }
    return out;
}

// The text the engine reads in the region (its page segmentation mode:
// 6 a block of lines, 7 one line, 11 words scattered over the region).
inline std::string Read(const BmpFrame& frame, Rect r, int nSegmentation = 6, int32_t nScale = 2)
{
    if (frame.IsEmpty())
        return {};
    int32_t w = 0, h = 0;
    const std::vector<uint8_t> pixels = InkOnPaper(frame, r, nScale, &w, &h);
    if (w <= 0 || h <= 0)
        return {};
    const char* pszTemp = std::getenv("TMPDIR");
    std::string path = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/qor-ocr-XXXXXX";
    const int nFile = mkstemp(path.data());
    if (nFile < 0)
        return {};
    const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    bool bWritten = write(nFile, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
                    write(nFile, pixels.data(), pixels.size()) == static_cast<ssize_t>(pixels.size());
    bWritten = close(nFile) == 0 && bWritten;
    // One engine thread: the tests run side by side already.
    const std::string text = bWritten ? Run("OMP_THREAD_LIMIT=1 tesseract '" + path + "' stdout -l eng --psm " +
                                            std::to_string(nSegmentation) + " 2>/dev/null")
                                      : std::string();
    unlink(path.c_str());
    return text;
}

// The words of a text: runs of letters and digits (other characters end a
// word, so punctuation beside a word does not keep it from counting).
inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ")
    {
        if (std::isalnum(static_cast<unsigned char>(c)))
            word += c;
        else if (!word.empty())
            words.push_back(word), word.clear();
    }
    return words;
}

// How many of the expected words the text holds, each word read used once
// (a word expected twice must be read twice); case counts.
inline size_t CountRead(const std::vector<std::string>& expected, const std::string& text)
{
    std::vector<std::string> read = Words(text);
    size_t n = 0;
    for (const std::string& word : expected)
        if (auto it = std::find(read.begin(), read.end(), word); it != read.end())
        {
            read.erase(it);
            ++n;
        }
    return n;
}

// The words missing from the text, for a failure's message.
inline std::string Missing(const std::vector<std::string>& expected, const std::string& text)
{
    std::vector<std::string> read = Words(text);
    std::string missing;
    for (const std::string& word : expected)
        if (auto it = std::find(read.begin(), read.end(), word); it != read.end())
            read.erase(it);
        else
            missing += (missing.empty() ? "" : " ") + word;
    return missing;
}
} // namespace Ocr
