// A trackable that answers "Pos2" with its position (or declines).
#pragma once

#include "grubs/framework/Trackable.h"

class Spot : public Trackable
{
public:
    Spot(float x, float y) : m_fX(x), m_fY(y) {}
    void Peek(const uint32_t& uCode, TrackableValue& rValue, uint8_t) override
    {
        // Any other code, or a spot whose m_bAnswers was cleared, gets an explicit no-comment
        // answer, so a test can keep an activity listed while its position query yields nothing.
        if (uCode == PropertyCode::Pos2 && m_bAnswers)
            rValue.SetVector2(m_fX, m_fY);
        else
            rValue.SetNoComment();
    }
    void Poke(const uint32_t&, TrackableValue&, uint8_t) override {}
    void MoveTo(float x, float y)
    {
        m_fX = x;
        m_fY = y;
    }

    float m_fX, m_fY;
    bool m_bAnswers = true;
};
