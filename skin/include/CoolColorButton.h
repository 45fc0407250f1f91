// The colour button: a skinned push button showing a colour swatch; a click lets the user pick
// the colour with the Windows colour chooser, and a chosen colour updates the swatch and reaches
// the parent as the button's BN_CLICKED.
#pragma once

#include "CoolButton.h"

class CCoolColorButton : public CCoolButton {
    DECLARE_DYNAMIC(CCoolColorButton)
public:
    CCoolColorButton();
    ~CCoolColorButton() override;

    // Stores the colour and rebuilds both faces.
    void SetSwatchColor(COLORREF cr);
    COLORREF GetSwatchColor() const { return m_crSwatch; }

    void DrawPushButton(CDC* pDC) override;

    COLORREF m_crSwatch;

protected:
    // The reflected BN_CLICKED: runs the chooser. FALSE (a colour was chosen) lets the parent hear
    // the click too; TRUE ends it here.
    BOOL OnClicked();
    DECLARE_MESSAGE_MAP()

private:
    // The swatch rectangle inside the client rectangle, by the horizontal alignment style.
    RECT SwatchRect(const RECT& client) const;
    void DrawSwatch(CDC* pDC, const RECT& client);
};
