// The camera against an independent implementation of the same matrices
// (the GL mathematics library's frustum, ortho and lookAt, whose column-major
// storage is the row-vector layout the camera keeps), its lazy rebuilds, the
// set-up from a scene camera and Project/Unproject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "XsTestSupport.h"
#include "support/AssertCatcher.h"
#include "xs/XCamera.h"

namespace
{
void ExpectMatrix(const XMatrix4f& m, const glm::mat4& expected, float fTolerance, const char* pszWhat)
{
    const float* pActual = &m.m11;
    const float* pExpected = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(pActual[i], pExpected[i], fTolerance) << pszWhat << " element " << i;
}

glm::mat4 ToGlm(const XMatrix4f& m)
{
    return glm::make_mat4(&m.m11);
}

XCamera* NewCamera()
{
    IXCamera* pCamera = nullptr;
    EXPECT_EQ(QorGetRezur()->CreateInstance(CLSID_XCamera, IID_IXCamera, reinterpret_cast<void**>(&pCamera)), S_OK);
    return static_cast<XCamera*>(pCamera);
}

TEST(XCameraTest, NewCameraHasIdentityMatricesAndTheDefaultFrustum)
{
    XCamera* pCamera = NewCamera();
    ASSERT_NE(pCamera, nullptr);
    const glm::mat4 identity(1.0f);
    ExpectMatrix(pCamera->GetViewMatrix(), identity, 0, "view");
    ExpectMatrix(pCamera->GetCameraMatrix(), identity, 0, "camera");
    ExpectMatrix(pCamera->GetProjectionMatrix(), identity, 0, "projection");
    const XCameraFrustum& f = pCamera->GetFrustum();
    EXPECT_EQ(f.fLeft, -1.0f);
    EXPECT_EQ(f.fRight, -1.0f);
    EXPECT_EQ(f.fBottom, -1.0f);
    EXPECT_EQ(f.fTop, -1.0f);
    EXPECT_EQ(f.fNear, 1.0f);
    EXPECT_EQ(f.fFar, 300.0f);
    EXPECT_EQ(f.bOrthographic, 0);
    EXPECT_EQ(pCamera->Reserved(), 0);
    EXPECT_EQ(pCamera->GetClass(), &XCamera::c_class);
    pCamera->Release();
}

TEST(XCameraTest, ProjectionsMatchAnIndependentComputation)
{
    struct Case
    {
        float l, r, b, t, n, f;
        bool bOrtho;
    } cases[] = {
        {-0.64f, 0.64f, -0.48f, 0.48f, 1.0f, 1000.0f, false},
        {-0.2f, 0.5f, -0.1f, 0.3f, 0.5f, 50.0f, false}, // off-centre
        {-4.0f, 4.0f, -3.0f, 3.0f, -10.0f, 10.0f, true},
        {0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f, true}, // pixels, y down
    };
    XCamera* pCamera = NewCamera();
    for (const Case& c : cases)
    {
        pCamera->GetInverseProjection(); // current, until the next frustum
        EXPECT_EQ(pCamera->SetFrustum({c.l, c.r, c.b, c.t, c.n, c.f, c.bOrtho}), 0);
        // Perspective slopes are at unit distance; the reference takes
        // extents at the near plane.
        glm::mat4 expected = c.bOrtho ? glm::ortho(c.l, c.r, c.b, c.t, c.n, c.f)
                                      : glm::frustum(c.l * c.n, c.r * c.n, c.b * c.n, c.t * c.n, c.n, c.f);
        float fScale = std::max(1.0f, glm::length(expected[3]));
        ExpectMatrix(pCamera->GetProjectionMatrix(), expected, 1e-6f * fScale, c.bOrtho ? "ortho" : "frustum");

        // The inverse projection is rebuilt for the new frustum.
        XMatrix4f inverse;
        XMatrix4f::FromMatrix43f(inverse, pCamera->GetInverseProjection());
        XMatrix43f upper;
        upper.FromMatrix4f(pCamera->GetProjectionMatrix());
        XMatrix4f upper4, product;
        XMatrix4f::FromMatrix43f(upper4, upper);
        XMatrix4f::Multiply(product, upper4, inverse);
        ExpectMatrix(product, glm::mat4(1.0f), 1e-4f, "projection times its inverse");
    }
    pCamera->Release();
}

TEST(XCameraTest, LookAtMatchesAnIndependentComputation)
{
    struct Case
    {
        glm::vec3 eye, target, up;
    } cases[] = {
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
        {{7, 10, 4}, {0, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {-4, 0.5f, 2}, {0.3f, 1, 0.2f}}, // up not perpendicular
    };
    XCamera* pCamera = NewCamera();
    for (const Case& c : cases)
    {
        pCamera->SetPosition(c.eye.x, c.eye.y, c.eye.z);
        pCamera->SetTarget(c.target.x, c.target.y, c.target.z);
        pCamera->SetUp(c.up.x, c.up.y, c.up.z);
        glm::mat4 expected = glm::lookAt(c.eye, c.target, c.up);
        ExpectMatrix(pCamera->GetViewMatrix(), expected, 1e-5f, "view");
        ExpectMatrix(pCamera->GetCameraMatrix(), glm::inverse(expected), 1e-4f, "camera");
    }
    // The known answer: from (0, 0, 5) towards the origin the rotation is
    // the identity and the eye moves to the origin.
    pCamera->SetPosition(0, 0, 5);
    pCamera->SetTarget(0, 0, 0);
    pCamera->SetUp(0, 1, 0);
    const XMatrix4f& view = pCamera->GetViewMatrix();
    EXPECT_EQ(view.m41, 0.0f);
    EXPECT_EQ(view.m42, 0.0f);
    EXPECT_EQ(view.m43, -5.0f);
    EXPECT_EQ(view.m44, 1.0f);
    EXPECT_EQ(view.m11, 1.0f);
    EXPECT_EQ(view.m22, 1.0f);
    EXPECT_EQ(view.m33, 1.0f);
    pCamera->Release();
}

TEST(XCameraTest, UpAlongTheViewFallsBackToWorldYThenWorldZ)
{
    XCamera* pCamera = NewCamera();
    // Looking along x with up along x: world Y takes its place.
    pCamera->SetPosition(5, 0, 0);
    pCamera->SetTarget(0, 0, 0);
    pCamera->SetUp(1, 0, 0);
    ExpectMatrix(pCamera->GetViewMatrix(), glm::lookAt(glm::vec3(5, 0, 0), glm::vec3(0), glm::vec3(0, 1, 0)), 1e-6f,
                 "world Y");
    // Looking along y with up along y: world Y fails too, world Z is used.
    pCamera->SetPosition(0, 5, 0);
    pCamera->SetUp(0, -2, 0);
    ExpectMatrix(pCamera->GetViewMatrix(), glm::lookAt(glm::vec3(0, 5, 0), glm::vec3(0), glm::vec3(0, 0, 1)), 1e-6f,
                 "world Z");
    // No direction at all: the previous view is kept.
    XMatrix4f before = pCamera->GetViewMatrix();
    pCamera->SetPosition(0, 0, 0);
    ExpectMatrix(pCamera->GetViewMatrix(), ToGlm(before), 0, "position on the target");
    pCamera->Release();
}

// An up of any length nearly along the view: every view matrix is still a
// rotation (before, a long up along the view slipped past the parallel test
// and sheared the matrix).
TEST(XCameraTest, UpOfAnyLengthNearTheViewGivesARotation)
{
    XCamera* pCamera = NewCamera();
    const glm::vec3 eye(3, 4, 5);
    const glm::vec3 view = glm::normalize(-eye);
    // A direction perpendicular to the view, to tilt up away from it.
    const glm::vec3 side = glm::normalize(glm::cross(view, glm::vec3(0, 1, 0)));
    for (float fLength : {1e-3f, 1.0f, 70.71068f, 1e3f})
        for (float fAngle : {0.0f, 1e-7f, 1e-6f, 1e-5f, 1e-4f})
            for (float fSign : {1.0f, -1.0f})
            {
                const glm::vec3 up = fSign * fLength * (std::cos(fAngle) * view + std::sin(fAngle) * side);
                pCamera->SetPosition(eye.x, eye.y, eye.z);
                pCamera->SetTarget(0, 0, 0);
                pCamera->SetUp(up.x, up.y, up.z);
                const XMatrix4f& m = pCamera->GetViewMatrix();
                const glm::mat3 r(glm::make_mat4(&m.m11));
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        EXPECT_NEAR(glm::dot(r[i], r[j]), i == j ? 1.0f : 0.0f, 1e-5f)
                            << "length " << fLength << " angle " << fAngle << " sign " << fSign << " rows " << i << j;
                EXPECT_NEAR(glm::determinant(r), 1.0f, 1e-5f);
                // The camera still looks at the target: its -z axis is the view.
                EXPECT_NEAR(glm::dot(glm::vec3(r[0][2], r[1][2], r[2][2]), -view), 1.0f, 1e-5f);
            }
    // The case that was found: up (-30, -40, -50) along the view of (3, 4, 5).
    pCamera->SetUp(-30, -40, -50);
    ExpectMatrix(pCamera->GetViewMatrix(), glm::lookAt(eye, glm::vec3(0), glm::vec3(0, 1, 0)), 1e-5f, "world Y");
    pCamera->Release();
}

TEST(XCameraTest, ViewMatrixSetDirectlyHoldsUntilTheLookAtChanges)
{
    XCamera* pCamera = NewCamera();
    pCamera->GetViewMatrix(); // current
    XMatrix4f set = {};
    set.SetTranslation(1, 2, 3);
    pCamera->SetViewMatrix(set);
    ExpectMatrix(pCamera->GetViewMatrix(), ToGlm(set), 0, "set on a current view");
    ExpectMatrix(pCamera->GetCameraMatrix(), glm::inverse(ToGlm(set)), 1e-6f, "camera of the set view");

    // A setter ran before: the look-at is rebuilt over the set matrix.
    pCamera->SetPosition(0, 0, 5);
    pCamera->SetViewMatrix(set);
    ExpectMatrix(pCamera->GetViewMatrix(), glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0)),
                 1e-6f, "rebuilt");
    pCamera->Release();
}

// Gives the scene camera's world matrix (or none).
class TransformSource : public QorObject<IXCameraTransformSource, QOR::OnStackNoRefCnt>
{
    QOR_DECLARE_OBJECT(TransformSource)
    QOR_BEGIN_INTERFACE_MAP(TransformSource)
        QOR_INTERFACE_ENTRY(IXCameraTransformSource)
    QOR_END_INTERFACE_MAP()

public:
    HRESULT GetCameraTransform(XSceneCamera* pCamera, uint32_t nIndex, const XMatrix43f** ppMatrix) override
    {
        m_pAsked = pCamera;
        m_nIndex = nIndex;
        *ppMatrix = m_pMatrix;
        return S_OK;
    }
    const XMatrix43f* m_pMatrix = nullptr;
    XSceneCamera* m_pAsked = nullptr;
    uint32_t m_nIndex = 0;
};

TEST(XCameraTest, SetUpFromASceneCamera)
{
    XSceneCamera* pNode = XsNew<XSceneCamera>();
    pNode->m_Aperture = {1.0f, 0.75f};
    pNode->m_fFocalLength = 25.4f;
    pNode->m_fNearClip = 2;
    pNode->m_fFarClip = 200;
    XMatrix43f world = {};
    world.SetRotation(0, 1, 0, 0.5f);
    world.m41 = 3;
    world.m42 = 4;
    world.m43 = 5;
    TransformSource source;
    source.m_pMatrix = &world;

    XCamera* pCamera = NewCamera();
    pCamera->SetPosition(9, 9, 9); // the node's view replaces this
    EXPECT_EQ(pCamera->SetFromSceneCamera(pNode, 7, &source), 0);
    EXPECT_EQ(source.m_pAsked, pNode);
    EXPECT_EQ(source.m_nIndex, 7u);
    const XCameraFrustum& f = pCamera->GetFrustum();
    EXPECT_FLOAT_EQ(f.fLeft, -0.5f);
    EXPECT_FLOAT_EQ(f.fRight, 0.5f);
    EXPECT_FLOAT_EQ(f.fBottom, -0.375f);
    EXPECT_FLOAT_EQ(f.fTop, 0.375f);
    EXPECT_EQ(f.fNear, 2.0f);
    EXPECT_EQ(f.fFar, 200.0f);
    EXPECT_EQ(f.bOrthographic, 0);
    ExpectMatrix(pCamera->GetProjectionMatrix(), glm::frustum(-1.0f, 1.0f, -0.75f, 0.75f, 2.0f, 200.0f), 1e-6f,
                 "projection");
    XMatrix4f world4;
    XMatrix4f::FromMatrix43f(world4, world);
    ExpectMatrix(pCamera->GetViewMatrix(), glm::inverse(ToGlm(world4)), 1e-5f, "view is the inverse world");
    ExpectMatrix(pCamera->GetCameraMatrix(), ToGlm(world4), 1e-5f, "camera is the world");

    // No matrix from the source: reported, the frustum still set.
    source.m_pMatrix = nullptr;
    pNode->m_fFocalLength = 50.8f;
    {
        AssertCatcher catcher;
        EXPECT_EQ(pCamera->SetFromSceneCamera(pNode, 0, &source), 0);
        EXPECT_TRUE(catcher.Saw("pTransform != 0"));
    }
    EXPECT_FLOAT_EQ(pCamera->GetFrustum().fRight, 0.25f);
    pCamera->Release();
    pNode->Release();
}

TEST(XCameraTest, ProjectAndUnprojectAreInverses)
{
    XCamera* pCamera = NewCamera();
    pCamera->SetPosition(7, 10, 4);
    pCamera->SetTarget(0, 0, 0);
    pCamera->SetUp(0, 1, 0);
    const XVector3f aPoints[] = {{0, 0, 0}, {1, 2, 3}, {-5, 0.5f, 2}, {10, -3, -8}};
    for (bool bOrtho : {false, true})
    {
        pCamera->SetFrustum({-0.64f, 0.64f, -0.48f, 0.48f, 1.0f, 1000.0f, bOrtho});
        for (const XVector3f& p : aPoints)
        {
            XVector3f screen, back;
            EXPECT_EQ(pCamera->Project(p, screen), 0);
            ASSERT_NE(screen.z, 0.0f);
            EXPECT_EQ(pCamera->Unproject(screen, back), 0);
            EXPECT_NEAR(back.x, p.x, 1e-3f) << bOrtho;
            EXPECT_NEAR(back.y, p.y, 1e-3f) << bOrtho;
            EXPECT_NEAR(back.z, p.z, 1e-3f) << bOrtho;
        }
        // Projection against the reference: the view then the projection's
        // 4x3 part, x and y over z for a perspective camera.
        glm::mat4 view = glm::lookAt(glm::vec3(7, 10, 4), glm::vec3(0), glm::vec3(0, 1, 0));
        glm::mat4 proj = ToGlm(pCamera->GetProjectionMatrix());
        glm::vec4 clip = proj * view * glm::vec4(1, 2, 3, 1);
        if (!bOrtho)
            clip.w = 1; // the 4x3 part drops the fourth column
        XVector3f screen;
        pCamera->Project({1, 2, 3}, screen);
        float fDivide = bOrtho ? 1.0f : clip.z;
        EXPECT_NEAR(screen.x, clip.x / fDivide, 1e-4f);
        EXPECT_NEAR(screen.y, clip.y / fDivide, 1e-4f);
        EXPECT_NEAR(screen.z, clip.z, 1e-3f);
    }
    pCamera->Release();
}
} // namespace
