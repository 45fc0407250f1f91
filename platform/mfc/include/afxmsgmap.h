// Command targets and message maps. A class's message map is a table of entries, each with the
// message, notification code and id range it takes and a small function that unpacks the message
// into the handler's own arguments; the macros build these functions from the handler's name and
// cast the handler to the signature the message has, so a handler of the wrong signature does not
// compile. Handlers are named as pointers to members: ON_COMMAND(ID_HELP, &CWinApp::OnHelp).
#pragma once

#include "afx.h"
#include "winuser.h"

// Marks a message handler in a class declaration; it expands to nothing.
#define afx_msg

AFX_BEGIN_NAMESPACE

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

// What a map entry's function sees of the message and where it puts the answer.
struct AFX_CALL {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;      // commands and notifications: the control or command id
    void* pExtra;  // notifications: AFX_NOTIFY*; command updates: CCmdUI*
    LRESULT result;
};

// Returns FALSE when the handler declined the message (an _EX handler's FALSE).
using AFX_PMSGCALL = BOOL (*)(CCmdTarget* target, AFX_CALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message, or WM_COMMAND / WM_NOTIFY (+ WM_REFLECT_BASE when reflected)
    UINT nCode;     // notification code (commands: 0)
    UINT nID;       // first id of the range
    UINT nLastID;   // last id of the range
    const UINT* pnRegistered;  // ON_REGISTERED_MESSAGE: where the registered message's number lives
    AFX_PMSGCALL pfn;          // null ends the map
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// A notification's record and where its handler writes the answer.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// A query answered by OnCmdMsg without calling the handler.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
};

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))
#define WM_REFLECT_BASE 0xBC00

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Routes a command (nCode CN_COMMAND), a control notification (MAKELONG(code, WM_COMMAND)), a
    // WM_NOTIFY (MAKELONG(code, WM_NOTIFY), pExtra an AFX_NOTIFY) or a command update
    // (CN_UPDATE_COMMAND_UI, pExtra a CCmdUI) through the message map; TRUE when handled. With
    // pHandlerInfo it only says whether there is a handler.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

protected:
    // Routes through this object's map only.
    BOOL DispatchCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
};

// The first entry of `map` (or its bases) for a window message, or null.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message);

// The state of a menu item or other command user interface, handed to ON_UPDATE_COMMAND_UI
// handlers.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Asks `target` for this command's state; TRUE when a handler answered.
    BOOL DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHndler);
};

AFX_END_NAMESPACE

// ---- Declaring and defining maps ----
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
        using ThisClass [[maybe_unused]] = theClass;                                                   \
        using TheBaseClass = baseClass;                                                 \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                    \
    {0, 0, 0, 0, nullptr, nullptr}};                                                         \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                      \
    }

// One entry: `body` runs with `self` (the ThisClass object) and `call`; it yields the handled flag.
#define AFX_MSG_ENTRY(message, code, id, lastId, registered, body)                         \
    {UINT(message), UINT(code), UINT(id), UINT(lastId), registered,                        \
     [](CCmdTarget* afxTarget, AFX_CALL& call) -> BOOL {                                    \
         ThisClass* self = static_cast<ThisClass*>(afxTarget);                              \
         (void)self;                                                                        \
         (void)call;                                                                        \
         body                                                                               \
     }},
// The handler cast to the signature `type` (a pointer to a member of the framework class).
#define AFX_HANDLER(type, memberFxn) static_cast<type>(memberFxn)
// A window message whose handler's result is the message's result.
#define AFX_WM_ENTRY(message, body) AFX_MSG_ENTRY(message, 0, 0, 0, nullptr, body)

// ---- Commands and control notifications ----
#define ON_COMMAND(id, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, nullptr, \
                  (self->*AFX_HANDLER(void (CCmdTarget::*)(), memberFxn))(); return TRUE;)
#define ON_COMMAND_EX(id, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, nullptr, \
                  return (self->*AFX_HANDLER(BOOL (CCmdTarget::*)(UINT), memberFxn))(call.nID);)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, nullptr, \
                  (self->*AFX_HANDLER(void (CCmdTarget::*)(UINT), memberFxn))(call.nID); return TRUE;)
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, nullptr, \
                  (self->*AFX_HANDLER(void (CCmdTarget::*)(CCmdUI*), memberFxn))(static_cast<CCmdUI*>(call.pExtra)); return TRUE;)
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, WORD(wNotifyCode), id, id, nullptr, \
                  (self->*AFX_HANDLER(void (CCmdTarget::*)(), memberFxn))(); return TRUE;)
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND, WORD(wNotifyCode), id, idLast, nullptr, \
                  (self->*AFX_HANDLER(void (CCmdTarget::*)(UINT), memberFxn))(call.nID); return TRUE;)
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                              \
    AFX_MSG_ENTRY(WM_NOTIFY, WORD(int(wNotifyCode)), id, id, nullptr,                                      \
                  {                                                                                         \
                      auto* n = static_cast<AFX_NOTIFY*>(call.pExtra);                                      \
                      (self->*AFX_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn))(n->pNMHDR, n->pResult); \
                      return TRUE;                                                                          \
                  })
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                    \
    AFX_MSG_ENTRY(WM_NOTIFY, WORD(int(wNotifyCode)), id, id, nullptr,                               \
                  {                                                                                  \
                      auto* n = static_cast<AFX_NOTIFY*>(call.pExtra);                               \
                      return (self->*AFX_HANDLER(BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn))( \
                          call.nID, n->pNMHDR, n->pResult);                                          \
                  })
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                         \
    AFX_MSG_ENTRY(WM_NOTIFY, WORD(int(wNotifyCode)), id, idLast, nullptr,                           \
                  {                                                                                  \
                      auto* n = static_cast<AFX_NOTIFY*>(call.pExtra);                               \
                      (self->*AFX_HANDLER(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn))( \
                          call.nID, n->pNMHDR, n->pResult);                                          \
                      return TRUE;                                                                   \
                  })

// Reflected to the control that sent them, which handles them before its parent.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, WORD(wNotifyCode), 0, 0, nullptr, \
                  (self->*AFX_HANDLER(void (CCmdTarget::*)(), memberFxn))(); return TRUE;)
// FALSE from the handler lets the parent handle the notification as well.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    AFX_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, WORD(wNotifyCode), 0, 0, nullptr, \
                  return (self->*AFX_HANDLER(BOOL (CCmdTarget::*)(), memberFxn))();)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                          \
    AFX_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, WORD(int(wNotifyCode)), 0, 0, nullptr,                     \
                  {                                                                                         \
                      auto* n = static_cast<AFX_NOTIFY*>(call.pExtra);                                      \
                      (self->*AFX_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn))(n->pNMHDR, n->pResult); \
                      return TRUE;                                                                          \
                  })
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                                        \
    AFX_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, WORD(int(wNotifyCode)), 0, 0, nullptr,                       \
                  {                                                                                          \
                      auto* n = static_cast<AFX_NOTIFY*>(call.pExtra);                                       \
                      return (self->*AFX_HANDLER(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn))(n->pNMHDR, \
                                                                                                   n->pResult); \
                  })

// ---- Button, combo box, edit and list box notifications ----
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
