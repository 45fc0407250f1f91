// Compiled resource files as a module could carry them: the input is the ".res" image itself.
// Every record of a valid image is read as its type says: string-table blocks, dialogs (and
// their layout), menus, accelerator tables, bitmaps, icon and cursor images, and version
// information with the queries programs make, over a block copied as GetFileVersionInfo copies it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pf/dialog_template.h"
#include "pf/resource_data.h"
#include "pf/resource_reader.h"
#include "winver.h"

namespace {

void ReadVersion(const pf::ResourceRecord& r) {
    // A block of GetFileVersionInfoSize's measure, one of the resource's size, and a shorter one,
    // as a careless caller might allocate.
    // (VerQueryValue has no length: a block must hold at least a block's header, as on Windows.)
    for (DWORD length : {r.dataSize * 2 + 8, r.dataSize, r.dataSize / 2}) {
        if (length < 6) continue;
        std::vector<BYTE> block(length);
        pf::CopyVersionResource(r.data, r.dataSize, length, block.data());
        LPVOID value;
        UINT size;
        for (const char16_t* path : {u"\\", u"\\StringFileInfo\\040904b0\\FileVersion", u"\\VarFileInfo\\Translation",
                                     u"\\\\StringFileInfo", u"\\a\\b\\c\\d"})
            VerQueryValueW(block.data(), path, &value, &size);
        VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\CompanyName", &value, &size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pf::ForEachResource(data, size, [](const pf::ResourceRecord& r) {
        if (!r.type.isOrdinal) return true;
        switch (r.type.ordinal) {
            case 1:
            case 3: {
                pf::IconImageData image;
                pf::ParseIconImage(r.data, r.dataSize, r.type.ordinal == 1, &image);
                break;
            }
            case 2: {
                pf::BitmapData bitmap;
                pf::ParseBitmapData(r.data, r.dataSize, &bitmap);
                break;
            }
            case 4: {
                pf::MenuData menu;
                pf::ParseMenuTemplate(r.data, r.dataSize, &menu);
                break;
            }
            case 5: {
                pf::DialogDescription dialog;
                if (pf::ParseDialogTemplate(r.data, r.dataSize, &dialog)) pf::LayOutDialog(dialog, pf::DialogBaseUnits{});
                break;
            }
            case 6:
                for (UINT i = 0; i < 16; ++i) {
                    const BYTE* text;
                    WORD length;
                    pf::FindStringInBlock(r.data, r.dataSize, i, &text, &length);
                }
                break;
            case 9: {
                std::vector<pf::AcceleratorData> table;
                pf::ParseAcceleratorTable(r.data, r.dataSize, &table);
                break;
            }
            case 16:
                ReadVersion(r);
                break;
        }
        return true;
    });
    return 0;
}
