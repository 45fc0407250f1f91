// Message maps: dispatch to the handlers a class names, and reflection of a control's
// notifications to the control before its parent.
#include "wnd_fixture.h"

#ifndef BN_CLICKED
// Defined only when the headers have not, with the window system's code for a button click.
#define BN_CLICKED 0
#endif

using namespace wndtest;

namespace {

// The id that the native button and the parent's map entries share. Both the command and the
// notification carry it, so ON_BN_CLICKED and ON_NOTIFY match it.
constexpr int kButtonId = 101;
// Handlers append here in the order they run. SetUp clears it, and tests compare whole sequences
// against it.
std::vector<std::string> g_calls;

// None leaves the button unbound. Plain uses CPlainChild's reflect entries. ExHandled and
// ExPassedOn both use CExChild, differing only in what its handler returns.
enum class Reflect { None, Plain, ExHandled, ExPassedOn };

class CChild : public CWnd {
public:
    Reflect mode = Reflect::None;
    // TRUE ends routing at the child. FALSE lets the parent's ON_BN_CLICKED handler run as well,
    // giving {"child", "parent"}.
    BOOL OnClickedEx() {
        g_calls.push_back("child");
        return mode == Reflect::ExHandled;
    }
    void OnClicked() { g_calls.push_back("child"); }
    // The 5 put in *result becomes the value the notification's SendMessage returns when the
    // reflection handles it.
    void OnItemNotify(NMHDR*, LRESULT* result) {
        g_calls.push_back("child notify");
        *result = 5;
    }
    // Always returns FALSE, so the parent's ON_NOTIFY handler runs afterwards and its 9 is what
    // the sender gets.
    BOOL OnItemNotifyEx(NMHDR*, LRESULT* result) {
        g_calls.push_back("child notify");
        *result = 5;
        return FALSE;
    }
};

// One class per reflection kind: a class's map is fixed at compile time.
class CPlainChild : public CChild {
    DECLARE_MESSAGE_MAP()
};
// CChild declares no map, so the chain continues at CWnd.
BEGIN_MESSAGE_MAP(CPlainChild, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, &CPlainChild::OnClicked)
    ON_NOTIFY_REFLECT(1234, &CPlainChild::OnItemNotify)
END_MESSAGE_MAP()

class CExChild : public CChild {
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CExChild, CWnd)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CExChild::OnClickedEx)
    ON_NOTIFY_REFLECT_EX(1234, &CExChild::OnItemNotifyEx)
END_MESSAGE_MAP()

class CParent : public CWnd {
public:
    int paints = 0;
    CPoint lastClick;
    void OnButton() { g_calls.push_back("parent"); }
    void OnItem(NMHDR*, LRESULT* result) {
        g_calls.push_back("parent notify");
        *result = 9;
    }
    // Default passes WM_PAINT to the default procedure, which validates the update region so the
    // paint is done.
    void OnPaint() {
        ++paints;
        Default();
    }
    // ON_WM_LBUTTONDOWN decodes lParam into a CPoint. The test sends x = −3 to check that the sign
    // survives.
    void OnLButtonDown(UINT, CPoint point) { lastClick = point; }
    // Both arguments arrive unchanged: 3 + 4 = 7.
    LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) { return LRESULT(wParam + lParam); }
    // 21 × 2 = 42.
    LRESULT OnRegistered(WPARAM wParam, LPARAM) { return LRESULT(wParam * 2); }
    DECLARE_MESSAGE_MAP()
};

// The message number is only known at run time, so the map entry refers to this variable.
UINT g_registered = RegisterWindowMessage(_T("Framework test message"));

BEGIN_MESSAGE_MAP(CParent, CWnd)
    ON_BN_CLICKED(kButtonId, &CParent::OnButton)
    ON_NOTIFY(1234, kButtonId, &CParent::OnItem)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_USER + 5, &CParent::OnPrivate)
    ON_REGISTERED_MESSAGE(g_registered, &CParent::OnRegistered)
END_MESSAGE_MAP()

class DispatchTest : public WndTest {
protected:
    // The base SetUp registers the Native class that MakeNative needs. A null class name lets the
    // framework choose the parent's class.
    void SetUp() override {
        WndTest::SetUp();
        g_calls.clear();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, _T("parent"), WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    // Destroying the parent also destroys any native child windows a test left alive.
    void TearDown() override { parent.DestroyWindow(); }
    // Builds WM_COMMAND as a button sends it: id in the low word, code in the high word, and the
    // control's handle in lParam. The framework uses that handle to look for an object to reflect
    // to.
    LRESULT Click(HWND button) {
        return parent.SendMessage(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    LRESULT Notify(HWND from) {
        // hwndFrom, idFrom and code 1234 match both the child's reflect entries and the parent's
        // ON_NOTIFY entry. SendMessage returns whatever *result the handlers leave.
        NMHDR header{from, UINT_PTR(kButtonId), 1234};
        return parent.SendMessage(WM_NOTIFY, kButtonId, reinterpret_cast<LPARAM>(&header));
    }
    CParent parent;
};

TEST_F(DispatchTest, WindowMessagesReachTheHandlersOfTheMapWithTheirArguments) {
    // Handlers get their arguments and the map passes their return values back through
    // SendMessage.
    EXPECT_EQ(parent.SendMessage(WM_USER + 5, 3, 4), 7);
    EXPECT_EQ(parent.SendMessage(g_registered, 21, 0), 42);
    parent.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 17));
    EXPECT_EQ(parent.lastClick, CPoint(-3, 17));
    parent.Invalidate();
    parent.UpdateWindow();
    EXPECT_EQ(parent.paints, 1);
    // Not in the map: the window system's default.
    EXPECT_EQ(parent.SendMessage(WM_USER + 6, 3, 4), 0);
}

// A reflection kind together with the g_calls sequence a click must produce for it.
struct ReflectionCase {
    Reflect mode;
    std::vector<std::string> calls;
};

class ReflectionTest : public DispatchTest, public ::testing::WithParamInterface<ReflectionCase> {};

TEST_P(ReflectionTest, AControlHandlesItsClickBeforeItsParentAndAnExHandlerMayPassItOn) {
    const ReflectionCase& c = GetParam();
    CPlainChild plain;
    CExChild ex;
    // Every mode except Plain uses `ex`. For None it is never bound, so it stays silent.
    CChild& child = c.mode == Reflect::Plain ? static_cast<CChild&>(plain) : ex;
    child.mode = c.mode;
    HWND button = MakeNative(parent, kButtonId);
    if (c.mode != Reflect::None) {
        ASSERT_TRUE(child.SubclassWindow(button));
    }
    Click(button);
    EXPECT_EQ(g_calls, c.calls);
    // Only a bound object has a handle to give back. In the None case m_hWnd stays null.
    if (child.m_hWnd) child.UnsubclassWindow();
    DestroyWindow(button);
}

// Only ExPassedOn reaches the parent after the child. Plain reflection and an Ex handler returning
// TRUE both stop at the child.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReflectionTest,
    ::testing::Values(ReflectionCase{Reflect::None, {"parent"}}, ReflectionCase{Reflect::Plain, {"child"}},
                      ReflectionCase{Reflect::ExHandled, {"child"}},
                      ReflectionCase{Reflect::ExPassedOn, {"child", "parent"}}));

TEST_F(DispatchTest, AReflectedNotifyAnswersTheSenderAndAnExHandlersFalseLeavesTheAnswerToTheParent) {
    CPlainChild plain;
    HWND first = MakeNative(parent, kButtonId);
    ASSERT_TRUE(plain.SubclassWindow(first));
    EXPECT_EQ(Notify(first), 5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"child notify"}));
    // Destroying through the object also ends the button, so the second half makes a fresh one
    // with the same id.
    plain.DestroyWindow();

    g_calls.clear();
    CExChild ex;
    HWND second = MakeNative(parent, kButtonId);
    ASSERT_TRUE(ex.SubclassWindow(second));
    // CExChild's handler sets 5 but returns FALSE. The parent's handler then runs and its 9 is the
    // answer.
    EXPECT_EQ(Notify(second), 9);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"child notify", "parent notify"}));
    ex.DestroyWindow();
}

// The command is only queued. By the time Pump dispatches it, the button's object is gone, so no
// reflection target exists and the parent alone handles it.
TEST_F(DispatchTest, ACommandFromAControlDestroyedSinceReachesTheParentAndReflectsToNobody) {
    CPlainChild plain;
    HWND button = MakeNative(parent, kButtonId);
    ASSERT_TRUE(plain.SubclassWindow(button));
    parent.PostMessage(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    plain.DestroyWindow();
    EXPECT_EQ(CWnd::FromHandlePermanent(button), nullptr);
    Pump();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"parent"}));
}

}  // namespace
