// The mixer model bound to one device of the Windows mixer API. The object is itself the hidden
// window ("wss cb") that receives Windows's change reports; it polls the meter controls with a
// window timer while they have observers, and follows the device when it goes away and comes back.
#pragma once

#include "afxwin.h"
#include "generic_mixer.h"
#include "mmeapi.h"

// The meter poll of the callback window: timer id and period.
#define MIXER_METER_TIMER 777
#define MIXER_METER_PERIOD 50
// The wait after a device change before the devices are looked at again (a one-shot timer, so
// the UI thread does not block).
#define MIXER_DEVICECHANGE_TIMER 778
#define MIXER_DEVICECHANGE_WAIT 500

class CWSSMixer : public CGenericMixer, public CFrameWnd {
public:
    CWSSMixer();
    ~CWSSMixer() override;

    // The first device whose name equals pszName exactly (null: any name) and, for nonzero ids,
    // whose manufacturer and product ids equal them. An open object closes its old handle first.
    BOOL Open(LPCWSTR pszName, WORD wMid, WORD wPid) override;

    int GetDestinationCount() override;
    LPCWSTR GetDestinationName(int nDestination) override;
    int GetSourceCount(int nDestination) override;
    BOOL GetLine(int nDestination, int nSource, LineInfo** ppLine) override;
    BOOL GetDestination(int nDestination, DestinationInfo** ppDestination) override;
    BOOL GetDestinationControl(int nDestination, int nControl, ControlInfo** ppControl) override;
    BOOL GetControl(int nDestination, int nSource, int nControl, ControlInfo** ppControl) override;

    // FALSE while no device is open (a null handle would name mixer device 0, another card's).
    BOOL WriteDetails(ControlInfo* pControl) override;
    BOOL ReadDetails(ControlInfo* pControl) override;
    BOOL ReadListTexts(ControlInfo* pControl) override;

    // The base operations; the meter timer runs while meter controls have observers.
    BOOL AttachObserver(DWORD dwControlID, CMixerControl* pObserver) override;
    BOOL DetachObserver(DWORD dwControlID, CMixerControl* pObserver) override;

    // Hooks: the device came back and was opened again (the owner binds its widgets again), or it
    // went away (the observers were dropped and the handle closed).
    virtual void OnMixerReopened() {}
    virtual void OnMixerLost() {}

    LPCWSTR GetDeviceName() const { return m_caps.szPname; }

    // Makes the hidden callback window when it does not exist yet; FALSE when that fails.
    BOOL CreateCallbackWindow();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The mixer owns its window, not the other way round.
    void PostNcDestroy() override {}

    static void CALLBACK MeterTimerProc(HWND hWnd, UINT uMsg, UINT_PTR nIDEvent, DWORD dwTime);

    HMIXER m_hMixer;
    UINT_PTR m_nTimerID;

protected:
    // Reads the controls of a mapped line into its control array.
    void LoadControls(LineInfo* pLine);
    // Closes the handle (the image stays).
    void CloseHandle();
    // After a device change: the kept device gone, back, or (its handle dead) replaced.
    void CheckDevice();

private:
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_hMixer); }
    LineInfo* Source(int nDestination, int nSource);
};
