// Windows and their objects: permanent and temporary objects, subclassing, creation through the
// framework, the end of a window, and what happens to windows and objects that part badly.
#include "wnd_fixture.h"

using namespace wndtest;

namespace {

// Records every message reaching the object in `seen`. PostNcDestroy only sets a flag, so the
// stack-allocated object survives its window's end.
class CCounting : public CWnd {
public:
    std::vector<UINT> seen;
    bool created = false;
    bool postNcDestroyed = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // A non-null CREATESTRUCT shows WM_CREATE reached the map entry with its data.
    int OnCreate(LPCREATESTRUCT cs) {
        created = cs != nullptr;
        return CWnd::OnCreate(cs);
    }
    void PostNcDestroy() override { postNcDestroyed = true; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCounting, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

bool Saw(const std::vector<UINT>& messages, UINT message) {
    // A linear search through the recorded messages.
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

using MapTest = WndTest;

// FromHandle makes a temporary object and returns the same one until idle. OnIdle(0) returns TRUE
// and OnIdle(1) frees the temporaries and returns FALSE, leaving the window intact.
TEST_F(MapTest, FromHandlePermanentFindsOnlyBoundObjectsAndFromHandlesTemporariesDieAtIdle) {
    // OnIdle needs an application object.
    CWinApp app(_T("MapTest"));
    HWND native = MakeTopLevel();
    EXPECT_EQ(CWnd::FromHandlePermanent(native), nullptr);
    CWnd* temporary = CWnd::FromHandle(native);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, native);
    EXPECT_EQ(CWnd::FromHandle(native), temporary);       // the same one until idle
    EXPECT_EQ(CWnd::FromHandlePermanent(native), nullptr);  // and never permanent
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_FALSE(app.OnIdle(1));  // deletes it; the window stays
    EXPECT_TRUE(IsWindow(native));
    EXPECT_EQ(CWnd::FromHandlePermanent(native), nullptr);

    // Attach adds a permanent entry, which FromHandle then returns instead of making a temporary.
    CWnd bound;
    ASSERT_TRUE(bound.Attach(native));
    EXPECT_EQ(CWnd::FromHandlePermanent(native), &bound);
    EXPECT_EQ(CWnd::FromHandle(native), &bound);
    EXPECT_FALSE(bound.Attach(MakeTopLevel()));  // one window per object
    EXPECT_EQ(bound.Detach(), native);
    EXPECT_EQ(CWnd::FromHandlePermanent(native), nullptr);
    EXPECT_TRUE(IsWindow(native));  // detaching leaves the window
    DestroyWindow(native);
}

// Subclassing swaps in the framework's procedure. Messages pass through the object's WindowProc
// and then to the old NativeProc, so both logs see WM_USER and the answer is still 7.
TEST_F(MapTest, SubclassingRoutesAWindowsMessagesThroughTheObjectAndTheOldProcedureStillAnswers) {
    HWND native = MakeTopLevel();
    CCounting object;
    ASSERT_TRUE(object.SubclassWindow(native));
    EXPECT_EQ(CWnd::FromHandlePermanent(native), &object);
    EXPECT_EQ(SendMessage(native, WM_USER, 0, 0), 7);  // the class's own answer, through DefWindowProc
    EXPECT_TRUE(Saw(object.seen, WM_USER));
    EXPECT_TRUE(Saw(NativeLog(), WM_USER));

    // Unsubclassing restores the old procedure and returns the handle, so later messages skip the
    // object.
    EXPECT_EQ(object.UnsubclassWindow(), native);
    object.seen.clear();
    EXPECT_EQ(SendMessage(native, WM_USER, 0, 0), 7);
    EXPECT_TRUE(object.seen.empty());
    EXPECT_EQ(CWnd::FromHandlePermanent(native), nullptr);
    DestroyWindow(native);
}

TEST_F(MapTest, SubclassDlgItemBindsTheChildWithThatId) {
    HWND parent = MakeTopLevel();
    HWND child = MakeNative(parent, 42);
    CWnd parentObject;
    ASSERT_TRUE(parentObject.Attach(parent));
    CCounting object;
    // No child has id 43, so it fails and the object stays unbound.
    EXPECT_FALSE(object.SubclassDlgItem(43, &parentObject));
    ASSERT_TRUE(object.SubclassDlgItem(42, &parentObject));
    EXPECT_EQ(object.m_hWnd, child);
    // The parent object is detached first, so only the child's object remains bound. The child's
    // end then reaches it, clearing m_hWnd and calling PostNcDestroy.
    parentObject.Detach();
    DestroyWindow(parent);
    EXPECT_EQ(object.m_hWnd, nullptr);  // the end of the window detached the object
    EXPECT_TRUE(object.postNcDestroyed);
}

// A null class gives the framework's own class. The object is bound before the first message, so
// `seen` starts with WM_NCCREATE.
TEST_F(MapTest, CreateBindsTheObjectBeforeTheFirstMessageAndTheEndDetachesIt) {
    CCounting window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, _T("made"), WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
    ASSERT_NE(window.m_hWnd, nullptr);
    EXPECT_TRUE(window.created);
    ASSERT_FALSE(window.seen.empty());
    EXPECT_EQ(window.seen.front(), UINT(WM_NCCREATE));
    TCHAR name[32];
    GetClassName(window.m_hWnd, name, 32);
    EXPECT_EQ(CString(name), _T("AfxWnd"));

    CCounting child;
    // With the stock Native class, the framework subclasses the new window, so NativeProc still
    // answers WM_USER behind the object.
    ASSERT_TRUE(child.Create(_T("Native"), _T("child"), WS_VISIBLE, CRect(0, 0, 10, 10), &window, 5));
    EXPECT_EQ(child.GetDlgCtrlID(), 5);
    EXPECT_EQ(child.SendMessage(WM_USER), 7);  // the stock class answers behind the object
    EXPECT_TRUE(child.created);

    HWND hwnd = window.m_hWnd;
    // Destroying the parent ends the child too. Each object gets its end message, is detached and
    // has PostNcDestroy called.
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(window.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    EXPECT_TRUE(window.postNcDestroyed);
    EXPECT_TRUE(child.postNcDestroyed);
    // m_hWnd is already null, so there is nothing to destroy and the call returns FALSE.
    EXPECT_FALSE(window.DestroyWindow());  // nothing left to destroy
}

// A null handle yields null from both lookups. A destroyed handle still gets a temporary object,
// and the closing OnIdle calls free it.
TEST_F(MapTest, FromHandleOfNullOrOfADestroyedWindowFailsAsDocumented) {
    CWinApp app(_T("MapTest"));
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(nullptr), nullptr);
    HWND gone = MakeTopLevel();
    DestroyWindow(gone);
    // A temporary object for the stale handle: every call through it fails as the window system does.
    CWnd* stale = CWnd::FromHandle(gone);
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(stale->GetSafeHwnd(), gone);
    EXPECT_EQ(stale->GetDlgCtrlID(), 0);
    EXPECT_EQ(stale->SendMessage(WM_USER), 0);
    EXPECT_EQ(stale->GetParent(), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(gone), nullptr);
    app.OnIdle(0);
    app.OnIdle(1);
}

TEST_F(MapTest, AWindowWhoseObjectWasDeletedIsGoneAndOneDestroyedBehindItsObjectLeavesNoStaleEntry) {
    auto* object = new CCounting;
    ASSERT_TRUE(object->CreateEx(0, nullptr, _T("deleted"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND hwnd = object->m_hWnd;
    // After the destructor has destroyed the window, messages to the dead handle return 0 and no
    // permanent entry remains.
    delete object;  // the framework's documented failure: the destructor destroys the window
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);

    // The window's procedure put back behind the object: its end never reaches the framework.
    HWND native = MakeTopLevel();
    CCounting bound;
    ASSERT_TRUE(bound.SubclassWindow(native));
    // Putting NativeProc back directly means the window's end never passes through the object. The
    // test still expects DestroyWindow to clear m_hWnd and the permanent entry.
    SetWindowLongPtr(native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NativeProc));
    EXPECT_EQ(SendMessage(native, WM_USER, 0, 0), 7);  // straight to the class, not through the object
    EXPECT_TRUE(bound.DestroyWindow());
    EXPECT_FALSE(IsWindow(native));
    EXPECT_EQ(bound.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(native), nullptr);
}

// Without flags, ModifyStyle only rewrites the style word. No position change, frame recalculation
// or repaint follows. It returns FALSE when the word is already as asked.
TEST_F(MapTest, ModifyStyleWithoutFlagsChangesOnlyTheStyleWord) {
    CCounting window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, _T("styled"), WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
    // Painting first empties the update region, so GetUpdateRect below reflects only what
    // ModifyStyle caused.
    UpdateWindow(window);
    window.seen.clear();
    EXPECT_TRUE(window.ModifyStyle(WS_VISIBLE, WS_DISABLED));
    EXPECT_EQ(window.GetStyle() & (WS_VISIBLE | WS_DISABLED), DWORD(WS_DISABLED));
    EXPECT_FALSE(window.ModifyStyle(0, WS_DISABLED));  // nothing changed
    EXPECT_FALSE(Saw(window.seen, WM_WINDOWPOSCHANGING));
    EXPECT_FALSE(Saw(window.seen, WM_NCCALCSIZE));
    RECT update;
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));

    // With SWP_FRAMECHANGED the style change is followed by a position update that recomputes the
    // frame, hence WM_NCCALCSIZE.
    EXPECT_TRUE(window.ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED));
    EXPECT_TRUE(window.GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(Saw(window.seen, WM_NCCALCSIZE));  // with flags the frame is worked out again
    window.DestroyWindow();
}

// The search goes through children depth first, so the grandchild is found through `group`. With
// TRUE as the second argument, only windows that have a permanent object count.
TEST_F(MapTest, DescendantsAreFoundDepthFirstAndWithOnlyPermOnlyBoundOnesCount) {
    CWinApp app(_T("MapTest"));
    HWND top = MakeTopLevel();
    HWND group = MakeNative(top, 1);
    HWND deep = MakeNative(group, 0xE801);
    CWnd topObject;
    ASSERT_TRUE(topObject.Attach(top));
    EXPECT_EQ(topObject.GetDescendantWindow(0xE801)->m_hWnd, deep);
    EXPECT_EQ(topObject.GetDescendantWindow(0xE801, TRUE), nullptr);
    CWnd deepObject;
    ASSERT_TRUE(deepObject.Attach(deep));
    EXPECT_EQ(topObject.GetDescendantWindow(0xE801, TRUE), &deepObject);
    EXPECT_EQ(topObject.GetDescendantWindow(77), nullptr);
    deepObject.Detach();
    topObject.Detach();
    DestroyWindow(top);
    // Frees the temporary object the first lookup made for `deep`.
    app.OnIdle(1);
}

// A counting of exactly one for each descendant shows every level receives the display change, and
// receives it only once.
TEST_F(MapTest, ATopLevelWindowPassesADisplayChangeToEveryDescendant) {
    CCounting top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, _T("top"), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    CCounting child, grandchild;
    ASSERT_TRUE(child.Create(nullptr, nullptr, 0, CRect(0, 0, 50, 50), &top, 1));
    ASSERT_TRUE(grandchild.Create(nullptr, nullptr, 0, CRect(0, 0, 20, 20), &child, 2));
    top.SendMessage(WM_DISPLAYCHANGE, 16, MAKELPARAM(800, 600));
    EXPECT_EQ(std::count(child.seen.begin(), child.seen.end(), UINT(WM_DISPLAYCHANGE)), 1);
    EXPECT_EQ(std::count(grandchild.seen.begin(), grandchild.seen.end(), UINT(WM_DISPLAYCHANGE)), 1);
    top.DestroyWindow();
}

}  // namespace
