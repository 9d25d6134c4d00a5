// Operator forms of the float vectors' named operations (Add, Sub, Scale,
// DivideScalar), one definition for every size. A vector type takes part by
// specialising QorIsFloatVector; the operators then compute exactly what the
// named operations compute.
#pragma once

template <class V>
struct QorIsFloatVector
{
    static constexpr bool value = false;
};

template <class V>
concept QorFloatVector = QorIsFloatVector<V>::value;

template <QorFloatVector V>
V operator+(const V& a, const V& b)
{
    V r;
    return V::Add(r, a, b);
}

template <QorFloatVector V>
V operator-(const V& a, const V& b)
{
    V r;
    return V::Sub(r, a, b);
}

template <QorFloatVector V>
V operator*(const V& a, float s)
{
    V r;
    return V::Scale(r, a, s);
}

// A product with the reciprocal, rounded to float first.
template <QorFloatVector V>
V operator/(const V& a, float s)
{
    V r;
    return V::DivideScalar(r, a, s);
}

template <QorFloatVector V>
V& operator*=(V& a, float s)
{
    return V::Scale(a, a, s);
}
