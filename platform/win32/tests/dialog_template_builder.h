// Builds a dialog template in memory as a program does (WORD fields, DWORD-aligned items), for the
// tests of the template reader and of the dialog manager.
#pragma once

#include <string>
#include <vector>

#include "windef.h"

class TemplateBuilder {
public:
    TemplateBuilder& Word(WORD w) {
        bytes.push_back(BYTE(w));
        bytes.push_back(BYTE(w >> 8));
        return *this;
    }
    TemplateBuilder& Dword(DWORD d) { return Word(WORD(d)).Word(WORD(d >> 16)); }
    TemplateBuilder& Text(const std::u16string& text) {
        for (char16_t c : text) Word(c);
        return Word(0);
    }
    TemplateBuilder& Align() {
        while (bytes.size() % 4) bytes.push_back(0);
        return *this;
    }
    TemplateBuilder& Dialog(DWORD style, WORD count, SHORT x, SHORT y, SHORT cx, SHORT cy, const std::u16string& title) {
        Dword(style).Dword(0).Word(count).Word(x).Word(y).Word(cx).Word(cy);
        return Word(0).Word(0).Text(title);  // no menu, the dialog class
    }
    TemplateBuilder& Item(DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy, WORD id, WORD stockClass,
                          const std::u16string& title) {
        Align().Dword(style).Dword(0).Word(x).Word(y).Word(cx).Word(cy).Word(id);
        return Word(0xFFFF).Word(stockClass).Text(title).Word(0);
    }
    // An item of a class given by name.
    TemplateBuilder& NamedItem(DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy, WORD id, const std::u16string& cls,
                               const std::u16string& title) {
        Align().Dword(style).Dword(0).Word(x).Word(y).Word(cx).Word(cy).Word(id);
        return Text(cls).Text(title).Word(0);
    }
    std::vector<BYTE> bytes;
};
