// Dialog templates from the module's resources and built in memory, read into their description
// and laid out in pixels from the dialog base units; templates that claim more than they hold.
#define UNICODE
#include <string>

#include "dialog_template_builder.h"
#include "pf/dialog_template.h"
#include "resource_module_fixture.h"
#include "winres.h"

namespace {

using Kind = pf::TemplateField::Kind;

std::u16string Upper(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return text;
}

TEST(DialogTemplate, ClassicTemplatesWithAndWithoutAFontLayOutFromTheirBaseUnits) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    TemplateBuilder plain;
    plain.Dialog(style, 2, 10, 20, 100, 60, u"Colours")
        .Item(WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 41, 40, 14, IDOK, 0x80, u"OK")
        .Item(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER, 3, 5, 90, 12, 1000, 0x81, u"");
    TemplateBuilder withFont;
    withFont.Dialog(style | DS_SETFONT, 1, 0, 0, 185, 196, u"Panel").Word(8).Text(u"MS Shell Dlg")
        .Item(WS_CHILD | SS_LEFT, 7, 7, 171, 154, 1002, 0x82, u"Static");

    pf::DialogDescription d;
    std::vector<BYTE> exact = Exact(plain.bytes.data(), plain.bytes.size());
    ASSERT_TRUE(pf::ParseDialogTemplate(exact.data(), exact.size(), &d));
    EXPECT_FALSE(d.extended);
    EXPECT_FALSE(d.hasFont);
    EXPECT_EQ(d.style, style);
    EXPECT_EQ(d.title, u"Colours");
    EXPECT_EQ(d.menu.kind, Kind::None);
    EXPECT_EQ(d.windowClass.kind, Kind::None);
    ASSERT_EQ(d.controls.size(), 2u);
    EXPECT_EQ(d.controls[0].className, u"Button");
    EXPECT_EQ(d.controls[0].id, DWORD(IDOK));
    EXPECT_EQ(d.controls[0].title.text, u"OK");
    EXPECT_EQ(d.controls[1].className, u"Edit");
    EXPECT_EQ(d.controls[1].title.kind, Kind::None);

    // Without DS_SETFONT the system font's units apply (8 by 16 unless set otherwise).
    pf::DialogLayout layout = pf::LayOutDialog(d, pf::DialogBaseUnits{});
    EXPECT_EQ(layout.dialog.left, 20);
    EXPECT_EQ(layout.dialog.top, 40);
    EXPECT_EQ(layout.dialog.right, 220);
    EXPECT_EQ(layout.dialog.bottom, 160);
    EXPECT_EQ(layout.controls[0].left, 14);
    EXPECT_EQ(layout.controls[0].top, 82);
    EXPECT_EQ(layout.controls[0].right, 94);
    EXPECT_EQ(layout.controls[0].bottom, 110);

    exact = Exact(withFont.bytes.data(), withFont.bytes.size());
    ASSERT_TRUE(pf::ParseDialogTemplate(exact.data(), exact.size(), &d));
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.faceName, u"MS Shell Dlg");
    EXPECT_EQ(pf::DialogFontFace(d), u"MS Shell Dlg");  // a classic template keeps its face
    ASSERT_EQ(d.controls.size(), 1u);
    EXPECT_EQ(d.controls[0].className, u"Static");
    EXPECT_EQ(d.controls[0].title.text, u"Static");

    // The font's units: its letters' average width rounded as Windows rounds it, and its height;
    // pixels through MulDiv, half away from zero.
    pf::DialogBaseUnits units = pf::BaseUnitsOfFont(285, 13);  // 285 / 26 = 10 -> (10 + 1) / 2 = 5
    EXPECT_EQ(units.cx, 5);
    units = pf::BaseUnitsOfFont(286, 13);
    EXPECT_EQ(units.cx, 6);
    EXPECT_EQ(units.cy, 13);
    layout = pf::LayOutDialog(d, units);
    EXPECT_EQ(layout.controls[0].left, 11);    // 7 * 6 / 4 = 10.5
    EXPECT_EQ(layout.controls[0].top, 11);     // 7 * 13 / 8 = 11.375
    EXPECT_EQ(layout.controls[0].right, 268);  // 11 + 171 * 6 / 4 (256.5)
    EXPECT_EQ(layout.controls[0].bottom, 261); // 11 + 154 * 13 / 8 (250.25)
    RECT negative{-3, -3, 0, 0};
    pf::MapDialogUnits(&negative, units);
    EXPECT_EQ(negative.left, -5);  // -4.5
    EXPECT_EQ(negative.top, -5);   // -4.875
}

// The in-memory templates programs build: a generic page of 26 bytes (a child dialog with no
// controls and the title "A") and a 78-byte popup with two buttons and no font.
TEST(DialogTemplate, SmallInMemoryTemplatesReadAsTheirBytesSay) {
    TemplateBuilder page;
    page.Dialog(WS_CHILD, 0, 0, 0, 0, 0, u"A");
    TemplateBuilder editor;
    editor.Dialog(0x80C80080, 2, 0, 0, 220, 140, u"")
        .Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 120, 50, 14, IDOK, 0x80, u"")
        .Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP, 60, 120, 50, 14, IDCANCEL, 0x80, u"");
    struct Case {
        const std::vector<BYTE>& bytes;
        std::size_t size;
        DWORD style;
        std::u16string title;
        std::size_t controls;
    } cases[] = {{page.bytes, 26, WS_CHILD, u"A", 0}, {editor.bytes, 78, 0x80C80080, u"", 2}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.bytes.size(), c.size);
        pf::DialogDescription d;
        std::vector<BYTE> exact = Exact(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(pf::ParseDialogTemplate(exact.data(), exact.size(), &d)) << c.size;
        EXPECT_EQ(d.style, c.style);
        EXPECT_EQ(d.title, c.title);
        EXPECT_FALSE(d.hasFont);
        ASSERT_EQ(d.controls.size(), c.controls);
        for (const pf::DialogControl& control : d.controls) EXPECT_EQ(control.className, u"Button");
    }
}

using DialogResourceTest = ResourceModuleTest;

TEST_F(DialogResourceTest, TheScriptsDialogExReadsWithItsFontAndControls) {
    pf::DialogDescription d;
    ASSERT_TRUE(pf::LoadDialogDescription(module, MAKEINTRESOURCEW(IDD_SETTINGS), &d));
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.style, DWORD(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE));
    EXPECT_EQ(d.cx, 185);
    EXPECT_EQ(d.cy, 196);
    EXPECT_EQ(d.title, u"Kestrune ASIO Control Panel");
    EXPECT_TRUE(d.hasFont);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.weight, 400);
    EXPECT_EQ(d.charset, 1);
    EXPECT_EQ(pf::DialogFontFace(d), u"MS Shell Dlg");  // DS_SETFONT alone is not DS_SHELLFONT

    struct Expected {
        DWORD id;
        std::u16string className;
        DWORD styleBits;
        SHORT x, y, cx, cy;
    } expected[] = {
        {IDC_BUFFER_GROUP, u"Button", BS_GROUPBOX, 7, 7, 171, 154},
        {IDC_BUFFER_SIZE, u"ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 17, 24, 151, 85},
        {IDC_NOTE, u"Static", SS_LEFT | WS_GROUP, 15, 50, 154, 94},
        {IDC_LOGO, u"Static", SS_BITMAP, 7, 166, 69, 23},
        {IDC_CHANNEL, u"msctls_trackbar32", TBS_VERT | WS_TABSTOP, 90, 166, 20, 23},
        {IDOK, u"Button", BS_DEFPUSHBUTTON, 128, 172, 50, 16},
    };
    ASSERT_EQ(d.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const pf::DialogControl& c = d.controls[i];
        const Expected& e = expected[i];
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(Upper(c.className), Upper(e.className)) << i;  // class names compare without case
        EXPECT_EQ(c.style & e.styleBits, e.styleBits) << i;
        EXPECT_TRUE(c.style & WS_CHILD) << i;
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
    }
    // The SS_BITMAP static names its image by ordinal.
    EXPECT_EQ(d.controls[3].title.kind, Kind::Ordinal);
    EXPECT_EQ(d.controls[3].title.ordinal, IDB_LOGO);

    // The same in DS_SHELLFONT spelling takes the shell's second face.
    d.style |= DS_SHELLFONT;
    EXPECT_EQ(pf::DialogFontFace(d), u"MS Shell Dlg 2");

    EXPECT_FALSE(pf::LoadDialogDescription(module, MAKEINTRESOURCEW(999), &d));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(DialogResourceTest, TemplatesThatClaimMoreThanTheyHoldFailWithoutReadingPastThem) {
    // Every cut of a real DIALOGEX and of a classic template fails.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const BYTE* real = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    DWORD realSize = SizeofResource(module, found);
    TemplateBuilder classic;
    classic.Dialog(WS_POPUP | DS_SETFONT, 1, 0, 0, 50, 50, u"T").Word(8).Text(u"F")
        .Item(WS_CHILD, 1, 1, 2, 2, 5, 0x80, u"B");
    pf::DialogDescription d;
    const std::pair<const BYTE*, std::size_t> templates[] = {{real, realSize}, {classic.bytes.data(), classic.bytes.size()}};
    for (auto [bytes, size] : templates) {
        for (std::size_t cut = 0; cut < size; ++cut) {
            std::vector<BYTE> exact = Exact(bytes, cut);
            EXPECT_FALSE(pf::ParseDialogTemplate(exact.data(), exact.size(), &d)) << cut;
        }
        std::vector<BYTE> whole = Exact(bytes, size);
        EXPECT_TRUE(pf::ParseDialogTemplate(whole.data(), whole.size(), &d));
    }

    // A control count larger than the bytes: 5 declared, 1 present; and the largest count.
    for (WORD count : {WORD(5), WORD(0xFFFF)}) {
        std::vector<BYTE> lying = classic.bytes;
        std::memcpy(&lying[8], &count, 2);
        std::vector<BYTE> exact = Exact(lying.data(), lying.size());
        EXPECT_FALSE(pf::ParseDialogTemplate(exact.data(), exact.size(), &d)) << count;
    }
    // A DLGTEMPLATEEX of a version Windows does not know, and creation data past the end.
    std::vector<BYTE> version2(real, real + realSize);
    version2[0] = 2;
    EXPECT_FALSE(pf::ParseDialogTemplate(version2.data(), version2.size(), &d));
    std::vector<BYTE> extra = classic.bytes;
    extra[extra.size() - 2] = 0x40;  // the item's creation data count
    EXPECT_FALSE(pf::ParseDialogTemplate(extra.data(), extra.size(), &d));
    EXPECT_FALSE(pf::ParseDialogTemplate(nullptr, 100, &d));
}

}  // namespace
