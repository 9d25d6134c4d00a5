// Where the movie decoder has FFmpeg's scaler write a decoded picture as
// BGRA before its rows are packed into the frame the game takes.
//
// The scaler's vector code writes whole blocks of 16 pixels: a row whose
// width is not a multiple of 16 is written past its last pixel, up to 60
// bytes past the end of a picture packed row against row. Here every row
// starts a whole number of 64-byte blocks after the one before, the last
// is followed by a slack of a block, and a guard pattern after the slack
// tells whether anything wrote further still (the frame is then refused
// rather than trusted). The buffer is ours, so no write the scaler makes
// within the guard can reach another allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class XMovieScaleTarget
{
public:
    static constexpr uint32_t kRowAlign = 64;
    static constexpr uint32_t kSlack = 64;
    static constexpr uint32_t kGuard = 64;

    // Room for a picture of uWidth x uHeight BGRA pixels (both above 0):
    // its first row, with the distance between rows in *pnStride.
    uint8_t* Prepare(uint32_t uWidth, uint32_t uHeight, int* pnStride);
    // False when something wrote past the slack into the guard.
    bool IsGuardIntact() const;
    // The picture's rows, packed: uWidth * 4 bytes each.
    void PackInto(std::vector<uint8_t>* pPixels) const;

    size_t GetStride() const { return m_nStride; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_nStride = 0;
    uint32_t m_uWidth = 0, m_uHeight = 0;
};

// Converts one decoded picture (an AVFrame, in any format the scaler
// takes) into *pPixels as packed BGRA of the same size, through the scaler
// context *ppScale (made or remade to fit the picture) and the target.
// False, with *pPixels untouched, when the scaler cannot take the picture
// or wrote past the target's slack.
struct AVFrame;
struct SwsContext;
bool XMovieConvertToBgra(const AVFrame* pFrame, SwsContext** ppScale, XMovieScaleTarget* pTarget,
                         std::vector<uint8_t>* pPixels);
