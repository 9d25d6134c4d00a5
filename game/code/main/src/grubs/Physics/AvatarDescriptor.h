// An image-shaped kind of physics object (a barrel, a crate, theme
// scenery): its physical constants from a datum and the compiled form of
// its shape, read from a ".pob" file. The compiled shape is made once,
// offline, from a square image: a sampled normal map, the mass properties,
// for every whole degree of rotation the shape cut into vertical spans like
// the landscape's collision spans, and a coarse grid of distances from the
// shape's surface that blasts read.
//
// Image samples: an N x N grid, sample (x, y) at image pixel
// (N/2 + S (x - N/2), N/2 + S (y - N/2)), y growing upwards (image row 0 at
// the bottom), S the descriptor scale.
//
// The ".pob" file is outside input: the reader checks every count, range and
// index before using it and refuses a file that does not add up; the
// descriptor is then invalid and is not loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/XTypes.h"
#include "xmath/XVector2.h"

namespace Script
{
class Datum;
}

// One column of the shape at one angle: up to three solid spans of samples
// {first, last}; a span whose last sample is 0 ends the list.
struct PobSpanColumn
{
    uint8_t aSpans[3][2];
    uint8_t aPad[2];
};
static_assert(sizeof(PobSpanColumn) == 8, "a span column record is 8 bytes in the file");

// For one whole degree: the first column record and the first and last
// image columns that have spans (last < first: none).
struct PobAngleIndex
{
    int32_t nFirstRecord;
    int32_t nFirstColumn;
    int32_t nLastColumn;
};

struct PobDistanceCell
{
    float fDistance;
    float fLever;
};

struct AvatarDescriptor
{
    static constexpr int32_t kMaxSize = 256;
    static constexpr int32_t kAngles = 360;
    static constexpr int32_t kGrid = 33;

    AvatarDescriptor() = default;
    // A descriptor with constants only (no compiled shape), for tools and
    // tests of the avatar records.
    AvatarDescriptor(const char* pszName, float fMass, float fMoment, float fFriction, float fElasticity,
                     float fDrag, float fRadius);

    // Reads the datum's keys, then the compiled file they name; false (the
    // descriptor invalid) after a report.
    bool Load(const Script::Datum* pDatum);
    // Builds the compiled shape from an N x N image of A8R8G8B8 pixels, row 0
    // at the bottom; false for an image that is not square or is larger than
    // 256 samples across.
    bool Compile(const uint32_t* pPixels, int32_t nWidth, int32_t nHeight, int32_t nScale);
    // The compiled form in the file's byte order, and back. The reader
    // refuses (false, the shape left empty) anything that does not add up.
    void WriteCompiled(std::vector<uint8_t>* pOut) const;
    bool ReadCompiled(const uint8_t* pData, uint32_t nSize, std::string* pWhy = nullptr);
    // Reads or writes the compiled file through the default storage: 0 on
    // success, the storage's error when it cannot be opened, E_FAIL when the
    // bytes are refused or cannot be written.
    HRESULT ReadWriteFile(const char* pszPath, bool bWrite);

    // Whether the image (held only while compiling) is solid at an image
    // position, by bilinear sampling of alpha.
    bool IsSolidAt(float x, float y) const;
    // Holds an image's alpha bytes (row 0 at the bottom) for IsSolidAt; null
    // lets it go. Compile holds its own image while it runs.
    void HoldImage(const uint8_t* pAlpha, int32_t nSize)
    {
        m_pAlpha = pAlpha;
        m_nImage = pAlpha ? nSize : 0;
    }
    // The distance field at a point relative to the avatar's centre, in
    // world units and in the shape's frame: (distance, lever arm), or
    // (10000, 0) beyond the grid.
    void GetSurfaceOffset(const XVector2f& vPoint, XVector2f* pOut) const;
    // The normal-map value at the sample (N/2 + column, N/2 + row) minus 1;
    // 0 outside the map.
    int32_t GetNormalCode(int32_t nRow, int32_t nColumn) const;
    // The span column record of an angle's image column, or null.
    const PobSpanColumn* GetColumn(int32_t nAngle, int32_t nColumn) const;

    bool IsValid() const { return m_bValid; }

    // The compiled shape.
    int32_t m_nSize = 0;
    std::vector<int16_t> m_aNormalMap;
    std::vector<PobSpanColumn> m_aColumns;
    PobAngleIndex m_aAngles[kAngles] = {};
    XVector2f m_vCentreOfMass{0.0f, 0.0f};
    float m_fMass = 0.0f;
    float m_fMomentOfInertia = 0.0f;
    float m_fMaxRadiusSquared = 0.0f;
    PobDistanceCell m_aGrid[kGrid * kGrid] = {};

    // The constants of the kind.
    float m_fFriction = 0.0f;
    float m_fElasticity = 0.0f;
    float m_fDrag = 0.0f;
    float m_afMeshScale[3] = {1.0f, 1.0f, 1.0f};
    float m_afMeshOffset[3] = {0.0f, 0.0f, 0.0f};
    std::string m_Name;
    std::string m_MeshName;
    std::string m_Material;
    int32_t m_nMaxHealth = 0;
    uint32_t m_uWaterAmount = 0;
    float m_fWaterSpreadX = 0.0f;
    float m_fWaterSpreadY = 0.0f;
    uint32_t m_uFireAmount = 0;
    uint32_t m_uPoisonEmissions = 0;
    uint32_t m_uPoisonPerEmission = 0;
    uint32_t m_uPoisonOnDeath = 0;
    int32_t m_nScale = 1;
    std::string m_ContentsType;
    float m_fRadius = 0.0f;
    bool m_bValid = false;

private:
    void ClearShape();
    void BuildNormalMap(const uint8_t* pAlpha);
    void BuildMass(const uint8_t* pAlpha);
    void BuildSpans();
    void BuildDistanceGrid();
    uint8_t Alpha(int32_t x, int32_t y) const;

    // The image's alpha while compiling, and its width.
    const uint8_t* m_pAlpha = nullptr;
    int32_t m_nImage = 0;
};

// The compiled file's name: the name cut before "Scale" and the scale that
// follows it ("StemScale2" is "Stem" at scale 2).
void AvatarDescriptor_SplitName(const char* pszName, std::string* pStem, int32_t* pnScale);
