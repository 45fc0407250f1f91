// A stand-in for the product sheet, for the tests of the panel's start-up: a skinned sheet with
// the edition's title and one empty page, built as the product sheet is (title, product mixer,
// parent, start page). It is never part of the program.
#pragma once

#include <vector>

#include "CoolPropertySheet.h"
#include "qvk7_mixer.h"

class CQVK7Sheet : public CCoolPropertySheet {
public:
    CQVK7Sheet(LPCTSTR pszTitle, CQVK7Mixer* pMixer, CWnd* pParentWnd, UINT iSelectPage) : m_pMixer(pMixer) {
        Construct(pszTitle, pParentWnd, iSelectPage);
        const DWORD style = WS_CHILD;
        m_template = {WORD(style & 0xFFFF), WORD(style >> 16), 0, 0, 0, 0, 0, 200, 120, 0, 0, 0};
        m_page.m_psp.dwFlags |= PSP_DLGINDIRECT;
        m_page.m_psp.pResource = reinterpret_cast<const DLGTEMPLATE*>(m_template.data());
        AddPage(&m_page);
    }

    CQVK7Mixer* m_pMixer;

private:
    std::vector<WORD> m_template;
    CCoolPropertyPage m_page;
};
