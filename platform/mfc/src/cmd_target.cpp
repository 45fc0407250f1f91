// Command targets: the message-map walk for commands and notifications, and CCmdUI.
#include "afx_state.h"

AFX_BEGIN_NAMESPACE

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The list holds only the terminator, whose pfn is null, and FindEntry stops there, so
    // CCmdTarget itself handles nothing.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

template <class Match>
const AFX_MSGMAP_ENTRY* FindEntry(const AFX_MSGMAP* map, Match match) {
    // Walks the class's own map first, then each base map through pfnGetBaseMap, so a derived
    // class's entry wins over a base class's entry for the same match.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry)
            if (match(*entry)) return entry;
    return nullptr;
}

}  // namespace

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message) {
    return FindEntry(map, [&](const AFX_MSGMAP_ENTRY& e) {
        // Registered-message entries are compared only for messages in the registered range,
        // 0xC000 and up. Plain entries must have zero code and zero ID range, so command entries
        // never match here.
        if (e.pnRegistered) return message >= 0xC000 && *e.pnRegistered == message;
        return e.nMessage == message && e.nCode == 0 && e.nID == 0 && e.nLastID == 0;
    });
}

BOOL CCmdTarget::DispatchCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    UINT message = 0;
    UINT code = UINT(nCode);
    // CN_UPDATE_COMMAND_UI passes unchanged. Other codes carry the message in the high word and
    // the notification in the low word: 0x004E0005 gives message 0x4E and code 5, and a zero high
    // word means WM_COMMAND.
    if (code != CN_UPDATE_COMMAND_UI) {
        message = HIWORD(code);
        code = LOWORD(code);
    }
    if (message == 0) message = WM_COMMAND;
    const AFX_MSGMAP_ENTRY* entry = FindEntry(GetMessageMap(), [&](const AFX_MSGMAP_ENTRY& e) {
        return !e.pnRegistered && e.nMessage == message && e.nCode == code && nID >= e.nID && nID <= e.nLastID;
    });
    if (!entry) return FALSE;
    // With handler info the caller only asks whether a handler exists; DoUpdate uses this, and
    // nothing is called.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    AFX_CALL call{message, 0, 0, nID, pExtra, 0};
    return entry->pfn(this, call);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return DispatchCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu) {
        if (m_pMenu->m_hMenu) ::EnableMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther) {
        m_pOther->EnableWindow(bOn);
    }
    // Records that Enable ran, so DoUpdate can tell whether the update handler decided the enabled
    // state.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu) {
        ::CheckMenuItem(m_pMenu->m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        m_pOther->SendMessage(0x00F1 /* BM_SETCHECK */, WPARAM(nCheck), 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR lpszText) {
    if (m_pOther) m_pOther->SetWindowText(lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL bDisableIfNoHndler) {
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) return TRUE;  // separators and popups are left alone
    m_bEnableChanged = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, int(CN_UPDATE_COMMAND_UI), this, nullptr);
    // If no update handler called Enable, the item is enabled exactly when some command handler
    // for its ID exists.
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{};
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}

AFX_END_NAMESPACE
