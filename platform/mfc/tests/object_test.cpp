// Run-time classes: kind checks along the declared bases and creation of DYNCREATE classes.
#include <gtest/gtest.h>

#include <memory>

#include "afx.h"

namespace {

// DECLARE_DYNAMIC only, so kind checks work but CreateObject gives null.
class CMixerPart : public CObject {
    DECLARE_DYNAMIC(CMixerPart)
};
IMPLEMENT_DYNAMIC(CMixerPart, CObject)

class CMixerSlider : public CMixerPart {
    DECLARE_DYNCREATE(CMixerSlider)
public:
    // This value is checked after CreateObject and shows that the object was built with its member
    // initialisers.
    int position = 42;
};
IMPLEMENT_DYNCREATE(CMixerSlider, CMixerPart)

class CUndeclared : public CMixerSlider {};

TEST(RuntimeClassTest, KindsFollowTheDeclaredBases) {
    CMixerSlider slider;
    EXPECT_TRUE(slider.IsKindOf(RUNTIME_CLASS(CMixerSlider)));
    EXPECT_TRUE(slider.IsKindOf(RUNTIME_CLASS(CMixerPart)));
    EXPECT_TRUE(slider.IsKindOf(RUNTIME_CLASS(CObject)));
    std::unique_ptr<CObject> part(RUNTIME_CLASS(CMixerPart)->CreateObject());
    EXPECT_EQ(part, nullptr);  // DYNAMIC only: not creatable
    CUndeclared undeclared;  // a class without its own declaration reports its base's
    EXPECT_EQ(undeclared.GetRuntimeClass(), RUNTIME_CLASS(CMixerSlider));
    EXPECT_STREQ(slider.GetRuntimeClass()->m_lpszClassName, "CMixerSlider");
    // m_nObjectSize records the size of the declared class itself.
    EXPECT_EQ(RUNTIME_CLASS(CMixerSlider)->m_nObjectSize, int(sizeof(CMixerSlider)));
    EXPECT_EQ(RUNTIME_CLASS(CMixerPart)->m_pBaseClass, RUNTIME_CLASS(CObject));
}

TEST(RuntimeClassTest, CreateObjectBuildsTheDynCreateClass) {
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CMixerSlider)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CMixerSlider));
    EXPECT_EQ(static_cast<CMixerSlider*>(made.get())->position, 42);
    // A null class pointer matches no kind.
    EXPECT_FALSE(made->IsKindOf(nullptr));
    CMixerPart* asPart = static_cast<CMixerPart*>(made.get());
    // IsDerivedFrom walks only from a class towards its bases, so a base is never derived from its
    // own derived class.
    EXPECT_FALSE(RUNTIME_CLASS(CMixerPart)->IsDerivedFrom(RUNTIME_CLASS(CMixerSlider)));
    // The answer comes from the object's run-time class, not from the static type of the pointer.
    EXPECT_TRUE(asPart->IsKindOf(RUNTIME_CLASS(CMixerSlider)));
}

}  // namespace
