// CMixerPropertyPage: the widgets of a destination's lines in columns of 45 pixels.
#include "mixer_property_page.h"

#include <cstring>

#include "generic_mixer.h"
#include "mixer_button.h"
#include "mixer_mux_control.h"
#include "mixer_slider_ex.h"

// Builds a property page for one mixer destination from an in-memory dialog template and fills it
// at run time with one column per shown line. Setup must run before the sheet creates its window:
// it counts the columns with CountColumns to size the page, builds the template and points the
// PROPSHEETPAGE at it. OnInitDialog then walks the destination line (index -1) and each source
// line. For each line it creates a label, switch buttons, a volume slider with meter and any
// source selector in that line's column, and stores each widget in the array that owns it.
// DeleteWidgets frees them all, both on a repeated Setup and in the destructor.
IMPLEMENT_DYNCREATE(CMixerPropertyPage, CCoolPropertyPage)

namespace {

// Controls with this bit in fdwControl are not shown.
constexpr DWORD kControlNotShown = 0x40000000;

// Destroys each widget's window before deleting it through its own type T, because the CPtrArray
// holds untyped pointers. RemoveAll leaves the array empty, so a second call (Setup, then the
// destructor) does nothing.
template <class T>
void DeleteAll(CPtrArray& array) {
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        auto* widget = static_cast<T*>(array[i]);
        if (widget->m_hWnd) widget->DestroyWindow();
        delete widget;
    }
    array.RemoveAll();
}

bool IsSwitch(DWORD type) {
    switch (type) {
    case MIXERCONTROL_CONTROLTYPE_ONOFF:
    case MIXERCONTROL_CONTROLTYPE_MUTE:
    case MIXERCONTROL_CONTROLTYPE_MONO:
    case MIXERCONTROL_CONTROLTYPE_LOUDNESS:
    case MIXERCONTROL_CONTROLTYPE_BUTTON:
        return true;
    default:
        return false;
    }
}

// Returns the id of the line's first peak meter, or 0 when it has none; the slider treats 0 as no
// meter.
DWORD FirstPeakMeter(const LineInfo& line) {
    for (DWORD c = 0; c < line.mxl.cControls; ++c)
        if (line.pControls[c].mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_PEAKMETER)
            return line.pControls[c].mxc.dwControlID;
    return 0;
}

// A line is laid out only when it is not flagged hidden and has a control list with at least one
// entry; CountColumns and OnInitDialog both use this same test.
bool IsShown(const LineInfo& line) {
    return !(line.mxl.dwUser & MIXLINE_HIDDEN) && line.mxl.cControls != 0 && line.pControls;
}

// The columns a line takes: one, and one more for a source selector.
int ColumnsOf(const LineInfo& line) {
    int columns = 1;
    for (DWORD c = 0; c < line.mxl.cControls; ++c) {
        const MIXERCONTROLW& mxc = line.pControls[c].mxc;
        if (!(mxc.fdwControl & kControlNotShown) && mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) ++columns;
    }
    return columns;
}

}  // namespace

// Walks i from -1, the destination line itself, through the last source index, as OnInitDialog
// does. Example: a destination and four shown sources, one with a selector, give 5 + 1 = 6
// columns. A null mixer gives 0.
int CMixerPropertyPage::CountColumns() const {
    int columns = 0;
    const int sources = m_pMixer ? m_pMixer->GetSourceCount(m_nDestination) : 0;
    for (int i = -1; m_pMixer && i < sources; ++i) {
        LineInfo* line = nullptr;
        if (m_pMixer->GetLine(m_nDestination, i, &line) && IsShown(*line)) columns += ColumnsOf(*line);
    }
    return columns;
}

CMixerPropertyPage::CMixerPropertyPage()
    : m_dwReserved(0),
      m_nColumns(0),
      m_pMixer(nullptr),
      m_nDestination(-1),
      m_nPageHeight(MIXER_PAGE_HEIGHT),
      m_nPageWidth(MIXER_PAGE_MARGIN),
      m_pTemplate(nullptr) {}

CMixerPropertyPage::~CMixerPropertyPage() {
    DeleteWidgets();
    delete[] m_pTemplate;
}

void CMixerPropertyPage::DeleteWidgets() {
    DeleteAll<CMixerMuxControl>(m_arrMux);
    DeleteAll<CCoolStatic>(m_arrLabels);
    DeleteAll<CMixerSliderEx>(m_arrSliders);
    DeleteAll<CMixerButton>(m_arrMixerButtons);
}

void CMixerPropertyPage::BuildTemplate() {
    // A DLGTEMPLATE without items, then the menu, class and title words: title "A".
    delete[] m_pTemplate;
    // Rounds the header up to whole words: the 18-byte DLGTEMPLATE takes 9, and the four words
    // after it sit at indexes 9 to 12. The value-initialising new zeroes every word.
    const size_t headerWords = (sizeof(DLGTEMPLATE) + 1) / 2;
    m_pTemplate = new WORD[headerWords + 4]();
    DLGTEMPLATE header{};
    header.style = WS_CHILD;
    header.dwExtendedStyle = 0;
    header.cdit = 0;
    header.x = 0;
    header.y = 0;
    // The template's size is the page size as computed by Setup; OnInitDialog later resizes the
    // window itself with SetWindowPos.
    header.cx = short(GetPageWidth());
    header.cy = short(GetPageHeight());
    std::memcpy(m_pTemplate, &header, sizeof(header));
    m_pTemplate[headerWords + 0] = 0;    // no menu
    m_pTemplate[headerWords + 1] = 0;    // the default class
    m_pTemplate[headerWords + 2] = 'A';  // the title
    m_pTemplate[headerWords + 3] = 0;
}

void CMixerPropertyPage::Setup(CGenericMixer* pMixer, int nDestination) {
    m_pMixer = pMixer;
    m_nDestination = nDestination;
    // The columns the page will lay out, so that the sheet, sized before the page is built,
    // fits it.
    m_nColumns = CountColumns();
    // Example: 6 columns give 45 * 6 + 20 = 290.
    m_nPageWidth = MIXER_PAGE_COLUMN_WIDTH * m_nColumns + MIXER_PAGE_MARGIN;
    // Clears the widgets of an earlier Setup, so a reused page starts empty.
    DeleteWidgets();
    BuildTemplate();
    LPCWSTR name = pMixer ? pMixer->GetDestinationName(nDestination) : nullptr;
    m_strTitle = name ? name : _T("");
    // The sheet reads the page from pResource because of PSP_DLGINDIRECT, so the template and
    // m_strTitle must live as long as the page; that is why both are members.
    m_psp.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(m_pTemplate);
    m_psp.pszTitle = m_strTitle;
    m_psp.dwFlags |= PSP_DLGINDIRECT | PSP_USETITLE;
}

// Returns TRUE with only the skin applied when there is no mixer or the destination cannot be
// read.
BOOL CMixerPropertyPage::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    DestinationInfo* destination = nullptr;
    if (!m_pMixer || !m_pMixer->GetDestination(m_nDestination, &destination)) {
        PropagateSkin();
        return TRUE;
    }
    SetWindowText(destination->mxl.szShortName);
    CFont* font = GetFont();
    const int sources = m_pMixer->GetSourceCount(m_nDestination);
    int column = 0;
    for (int i = -1; i < sources; ++i) {
        LineInfo* line = nullptr;
        if (!m_pMixer->GetLine(m_nDestination, i, &line)) continue;
        if (!IsShown(*line)) continue;
        // x is the left edge of the current column; a selector moves it one column right for the
        // rest of this line's controls.
        int x = MIXER_PAGE_COLUMN_WIDTH * column;
        const DWORD lineId = line->mxl.dwLineID;

        auto* label = new CCoolStatic;
        m_arrLabels.Add(label);
        label->Create(line->mxl.szShortName, WS_CHILD | WS_VISIBLE | WS_TABSTOP | SS_CENTER | SS_CENTERIMAGE,
                      CRect(x + 8, 10, x + 45, 30), this, 0xFFFF);
        label->SetFont(font, FALSE);

        int buttonTop = MIXER_PAGE_BUTTON_TOP;
        for (DWORD c = 0; c < line->mxl.cControls; ++c) {
            MIXERCONTROLW& mxc = line->pControls[c].mxc;
            if (mxc.fdwControl & kControlNotShown) continue;
            // The mute control's short name is overwritten in the mixer's own line data, so the
            // button reads Mute whatever the device calls it.
            if (mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) {
                static const WCHAR kMute[] = u"Mute";
                std::memcpy(mxc.szShortName, kMute, sizeof(kMute));
            }
            if (IsSwitch(mxc.dwControlType)) {
                // A two-channel line's slider is taller (its bottom is 168 + 22 * 2 = 212, past
                // the 190 button top), so its buttons start one step lower: at 220, 250 and so on
                // instead of 190, 220.
                const int top = buttonTop + (line->mxl.cChannels >= 2 ? MIXER_PAGE_BUTTON_STEP : 0);
                auto* button = new CMixerButton(m_pMixer, lineId, mxc.dwControlID, 0, 0);
                m_arrMixerButtons.Add(button);
                button->Create(mxc.szShortName, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHLIKE | BS_AUTOCHECKBOX,
                               CRect(x + 10, top, x + 45, top + 20), this, UINT(MIXER_PAGE_BUTTON_ID + i));
                button->SetFont(font, FALSE);
                buttonTop += MIXER_PAGE_BUTTON_STEP;
            } else if (mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
                // The slider gets the line's first peak meter, if the line has one.
                auto* slider = new CMixerSliderEx(m_pMixer, lineId, mxc.dwControlID, FirstPeakMeter(*line));
                m_arrSliders.Add(slider);
                slider->CreateEx(WS_EX_NOPARENTNOTIFY, _T("STATIC"), _T("Test"), WS_CHILD | WS_VISIBLE,
                                 CRect(x + 10, 40, x + 45, 168 + 22 * int(line->mxl.cChannels)), this,
                                 UINT(MIXER_PAGE_SLIDER_ID + i));
                slider->SetFont(font, FALSE);
            } else if (mxc.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) {
                // The selector is two columns wide: it stands in its line's column, and the line's
                // later controls and the next line move one column to the right.
                auto* mux = new CMixerMuxControl(m_pMixer, lineId, mxc.dwControlID);
                m_arrMux.Add(mux);
                mux->Create(_T("Mux"), WS_CHILD | WS_VISIBLE, CRect(x + 10, 40, x + 80, 210), this, MIXER_PAGE_MUX_ID);
                mux->SetItemsFont(font);
                x += MIXER_PAGE_COLUMN_WIDTH;
                ++column;
            }
        }
        // Each line takes one column, plus one for each shown selector already counted above.
        ++column;
    }
    // The width is recomputed from what was actually laid out and applied to the page window.
    m_nColumns = column;
    m_nPageWidth = MIXER_PAGE_COLUMN_WIDTH * m_nColumns + MIXER_PAGE_MARGIN;
    SetWindowPos(nullptr, 0, 0, m_nPageWidth, m_nPageHeight, SWP_NOMOVE | SWP_NOZORDER);
    PropagateSkin();
    return TRUE;
}
