// The mixer control panel's in-memory image of one Windows mixer device: its destinations, the
// sources of each destination, the controls of every line with their value words and list texts,
// and for each control the widgets that show it. The Windows calls are supplied by a derived class
// (the binding) through the pure operations; the model itself only keeps, looks up and reports.
#pragma once

#include <cstdio>

#include "afxtempl.h"
#include "mixer_control.h"
#include "mmeapi.h"

// Value kinds of a control (bits of ControlInfo::dwKind); 0 = no values kept.
#define MIXKIND_BOOLEAN 0x00000001
#define MIXKIND_SIGNED 0x00000002
#define MIXKIND_UNSIGNED 0x00000004
#define MIXKIND_LISTTEXT 0x00000008

// Bit of a line's dwUser: the line is hidden (short name "NA"): it keeps its slot in the arrays
// but has no controls and is not in the line map.
#define MIXLINE_HIDDEN 0x00000001

// The most value words (channels x items) a control may have; a control the device describes with
// more is left out of the model alone.
#define MIXER_MAX_CONTROL_VALUES 1024

// One mixer control (zeroed when made). Owns its value array and list-text array and frees both when destroyed.
struct ControlInfo {
    ControlInfo() = default;
    ~ControlInfo();
    ControlInfo(const ControlInfo&) = delete;
    ControlInfo& operator=(const ControlInfo&) = delete;

    MIXERCONTROLW mxc{};
    MIXERCONTROLDETAILS mxcd{};      // value details, paDetails = cValues 32-bit words
    MIXERCONTROLDETAILS mxcdList{};  // list-text details (list kinds only), else all zero
    DWORD dwKind = 0;
    DWORD cValues = 0;

    DWORD* Values() const { return static_cast<DWORD*>(mxcd.paDetails); }
    MIXERCONTROLDETAILS_LISTTEXTW* ListTexts() const {
        return static_cast<MIXERCONTROLDETAILS_LISTTEXTW*>(mxcdList.paDetails);
    }
};

// One line: its Windows record and its controls (cControls of mxl entries, null when none).
struct LineInfo {
    LineInfo() = default;
    ~LineInfo();
    LineInfo(const LineInfo&) = delete;
    LineInfo& operator=(const LineInfo&) = delete;

    MIXERLINEW mxl{};
    ControlInfo* pControls = nullptr;
};

// One destination: its own line, then its sources (cConnections of mxl) in Windows's order.
struct DestinationInfo : LineInfo {
    DestinationInfo() = default;
    ~DestinationInfo();

    LineInfo* pSources = nullptr;
};

class CGenericMixer {
public:
    using ObserverList = CList<CMixerControl*, CMixerControl*>;
    using ObserverMap = CMap<DWORD, DWORD, ObserverList*, ObserverList*>;
    using LineMap = CMap<DWORD, DWORD, LineInfo*, LineInfo*>;
    using ControlMap = CMap<DWORD, DWORD, ControlInfo*, ControlInfo*>;

    CGenericMixer();
    CGenericMixer(const CGenericMixer&) = delete;
    CGenericMixer& operator=(const CGenericMixer&) = delete;
    virtual ~CGenericMixer();

    // Opens the device by name (null: any) and ids (0: any) and builds the image.
    virtual BOOL Open(LPCWSTR pszName, WORD wMid, WORD wPid) = 0;
    // The settings file's sections (read and written by the product mixer); nothing here.
    virtual BOOL LoadSettings(FILE* pFile);
    virtual BOOL SaveSettings(FILE* pFile);

    virtual int GetDestinationCount() = 0;
    virtual LPCWSTR GetDestinationName(int nDestination) = 0;
    virtual int GetSourceCount(int nDestination) = 0;
    // nSource -1 is the destination itself.
    virtual BOOL GetLine(int nDestination, int nSource, LineInfo** ppLine) = 0;
    virtual BOOL GetDestination(int nDestination, DestinationInfo** ppDestination) = 0;
    virtual BOOL GetDestinationControl(int nDestination, int nControl, ControlInfo** ppControl) = 0;
    virtual BOOL GetControl(int nDestination, int nSource, int nControl, ControlInfo** ppControl) = 0;

    // TRUE with the record when the id is in the line or control map; the output is untouched
    // otherwise.
    virtual BOOL FindLine(DWORD dwLineID, LineInfo** ppLine);
    virtual BOOL FindControl(DWORD dwControlID, ControlInfo** ppControl);
    // FALSE for an unknown control; TRUE otherwise, with the control's list details copied out
    // only when it has list texts.
    virtual BOOL GetListDetails(DWORD dwControlID, MIXERCONTROLDETAILS* pDetails);

    virtual BOOL WriteDetails(ControlInfo* pControl) = 0;
    virtual BOOL ReadDetails(ControlInfo* pControl) = 0;
    virtual BOOL ReadListTexts(ControlInfo* pControl) = 0;

    // Setters change the stored words and write them to the device: FALSE for an unknown control,
    // for too few value words, or when the write fails (the model then keeps the new words).
    // Copies the control's words from the array, never more than cbValues / 4 of them.
    virtual BOOL SetValues(DWORD dwControlID, const DWORD* pValues, UINT cbValues);
    // Words 0 and 1 (two-channel controls).
    virtual BOOL SetValuePair(DWORD dwControlID, DWORD dwFirst, DWORD dwSecond);
    // Word 0 only.
    virtual BOOL SetValue(DWORD dwControlID, DWORD dwValue);
    // Every word.
    virtual BOOL SetAllValues(DWORD dwControlID, DWORD dwValue);
    virtual BOOL SetValues(DWORD dwControlID, const LONG* pValues, UINT cbValues);
    virtual BOOL SetValuePair(DWORD dwControlID, LONG lFirst, LONG lSecond);
    virtual BOOL SetValue(DWORD dwControlID, LONG lValue);

    // Getters read the device first: FALSE for an unknown control, for too few value words or
    // when the read fails; else the words are copied out.
    // At most cbValues / 4 words.
    virtual BOOL GetValues(DWORD dwControlID, DWORD* pValues, UINT cbValues);
    virtual BOOL GetValuePair(DWORD dwControlID, DWORD* pdwFirst, DWORD* pdwSecond);
    virtual BOOL GetValue(DWORD dwControlID, DWORD* pdwValue);
    virtual BOOL GetValues(DWORD dwControlID, LONG* pValues, UINT cbValues);
    virtual BOOL GetValuePair(DWORD dwControlID, LONG* plFirst, LONG* plSecond);
    virtual BOOL GetValue(DWORD dwControlID, LONG* plValue);

    // Marks a line of the line map hidden and removes it from the map.
    virtual BOOL HideLine(DWORD dwLineID);

    // Appends the observer to the control's list (meters and the others in separate maps); the
    // same observer may be attached twice and is then told twice. FALSE for an unknown control.
    virtual BOOL AttachObserver(DWORD dwControlID, CMixerControl* pObserver);
    // Removes the first entry equal to the observer of the first map holding the id; an id in
    // neither map gives TRUE, an observer missing from the id's list FALSE.
    virtual BOOL DetachObserver(DWORD dwControlID, CMixerControl* pObserver);

    // Tells the observers of a control outside the meter class; FALSE when it has none.
    BOOL NotifyObservers(DWORD dwControlID, BOOL bRefresh);
    // Tells every meter observer of its control (refresh FALSE).
    BOOL NotifyMeterObservers();
    // Drops every observer list of both maps (the observers are not told).
    void RemoveAllObservers();

    // The kind of a control type (MIXKIND_* bits, 0 for types whose values are not kept).
    static DWORD KindOfControlType(DWORD dwControlType);
    static BOOL IsMeterControlType(DWORD dwControlType) {
        return (dwControlType & MIXERCONTROL_CT_CLASS_MASK) == MIXERCONTROL_CT_CLASS_METER;
    }
    // A line whose short name is exactly "NA" is hidden.
    static BOOL IsHiddenLineName(const MIXERLINEW& mxl);

    ObserverMap m_mapObservers;
    ObserverMap m_mapMeterObservers;
    MIXERCAPSW m_caps;
    DestinationInfo* m_pDestinations;
    LineMap m_mapLines;
    ControlMap m_mapControls;
    // The number of records in m_pDestinations (m_caps may be overwritten by a device search).
    UINT m_nDestinations;

protected:
    // Building the image (used by the binding's Open).
    // Empties the line and control maps and frees the destinations array with everything in it.
    void FreeDestinations();
    // A new zeroed array of n destinations (the old one freed first).
    DestinationInfo* AllocateDestinations(UINT nDestinations);
    // Hides the line (no controls, MIXLINE_HIDDEN) when its short name is "NA"; otherwise enters it
    // in the line map. TRUE when the line was entered.
    BOOL EnterLine(LineInfo* pLine);
    // Makes the line's zeroed control array for its cControls.
    ControlInfo* AllocateControls(LineInfo* pLine);
    // Fills a control's record from its description on a line of nChannels channels, makes its
    // arrays and enters it in the control map. A CUSTOM control keeps only its description; a
    // control with more value words than MIXER_MAX_CONTROL_VALUES (or none) is left out alone.
    // TRUE when the control was entered.
    BOOL EnterControl(ControlInfo* pControl, const MIXERCONTROLW& mxc, DWORD nChannels);

private:
    ObserverMap& MapFor(DWORD dwControlID);
    ControlInfo* Lookup(DWORD dwControlID) const;
    static BOOL Notify(ObserverMap& map, DWORD dwControlID, BOOL bRefresh);
};
