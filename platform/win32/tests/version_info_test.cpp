// Version information: the module file's resources are the ones the loaded module gives, and
// VerQueryValue reads the fixed record, the string values and the translations of its VERSIONINFO.
#define UNICODE
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>

#include "resource_module_fixture.h"
#include "pf/resource_reader.h"
#include "winver.h"

namespace {

class VersionInfoTest : public ResourceModuleTest {
protected:
    void SetUp() override {
        ResourceModuleTest::SetUp();
        Dl_info info;
        ASSERT_TRUE(dladdr(reinterpret_cast<void*>(GetProcAddress(module, "ResourceTestModuleLoaded")), &info));
        std::ifstream in(info.dli_fname, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(file.empty());
    }
    // The version resource out of the file, copied as GetFileVersionInfo copies it into `length`
    // bytes (by default GetFileVersionInfoSize's measure: the resource and as much again).
    std::vector<BYTE> VersionBlock(DWORD length = 0) {
        const BYTE* image;
        std::size_t size;
        EXPECT_TRUE(pf::ResourceImageOfModuleFile(file.data(), file.size(), &image, &size));
        std::vector<BYTE> block;
        pf::ForEachResource(image, size, [&](const pf::ResourceRecord& r) {
            if (!r.type.isOrdinal || r.type.ordinal != 16) return true;
            block.resize(length ? length : (r.dataSize + 3) / 4 * 4 * 2);
            pf::CopyVersionResource(r.data, r.dataSize, DWORD(block.size()), block.data());
            return false;
        });
        return block;
    }
    std::vector<BYTE> file;
};

TEST_F(VersionInfoTest, TheModuleFileCarriesTheResourcesTheLoadedModuleGives) {
    const BYTE *fromFile, *loaded;
    std::size_t fileSize, loadedSize;
    ASSERT_TRUE(pf::ResourceImageOfModuleFile(file.data(), file.size(), &fromFile, &fileSize));
    ASSERT_TRUE(pf::ModuleResourceImage(module, &loaded, &loadedSize));
    ASSERT_EQ(fileSize, loadedSize);
    EXPECT_EQ(std::memcmp(fromFile, loaded, fileSize), 0);

    // Not a module, a cut module, and a module file without resources give nothing.
    std::vector<BYTE> text(100, 'x');
    EXPECT_FALSE(pf::ResourceImageOfModuleFile(text.data(), text.size(), &fromFile, &fileSize));
    for (std::size_t cut : {std::size_t(10), std::size_t(64), file.size() / 2}) {
        std::vector<BYTE> exact = Exact(file.data(), cut);
        EXPECT_FALSE(pf::ResourceImageOfModuleFile(exact.data(), exact.size(), &fromFile, &fileSize)) << cut;
    }
}

TEST_F(VersionInfoTest, VerQueryValueGivesTheFixedRecordStringsAndTranslations) {
    std::vector<BYTE> block = VersionBlock();
    ASSERT_FALSE(block.empty());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, DWORD(MAKELONG(10, 5)));
    EXPECT_EQ(fixed.dwFileVersionLS, DWORD(MAKELONG(41, 0)));
    EXPECT_EQ(fixed.dwFileType, DWORD(VFT_DLL));
    EXPECT_EQ(fixed.dwFileOS, DWORD(VOS_NT_WINDOWS32));

    struct Case {
        const char16_t* path;
        std::u16string text;
    } cases[] = {{u"\\StringFileInfo\\040904b0\\CompanyName", u"Kestrune"},
                 {u"\\StringFileInfo\\040904B0\\FileVersion", u"5.10.0.41"},  // keys compare without case
                 {u"\\StringFileInfo\\040904b0\\ProductName", u"Kestrune Audio"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(VerQueryValueW(block.data(), c.path, &value, &length));
        ASSERT_GE(length, c.text.size());
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(value), c.text.size()), c.text);
    }
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    WORD translation[2];
    std::memcpy(translation, value, 4);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    // The 8-bit query gives the text in the code page.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileDescription", &value, &length));
    EXPECT_EQ(std::string(static_cast<const char*>(value), 20), "Resource test module");

    for (const char16_t* missing : {u"\\StringFileInfo\\040704b0\\CompanyName", u"\\StringFileInfo\\040904b0\\Nothing",
                                    u"\\NoSuchBlock"})
        EXPECT_FALSE(VerQueryValueW(block.data(), missing, &value, &length)) << std::string(missing, missing + 5);
}

TEST_F(VersionInfoTest, BlocksWhoseLengthsLieAreRefused) {
    std::vector<BYTE> block = VersionBlock();
    LPVOID value;
    UINT length;
    // A child longer than its parent, and a root longer than what was copied.
    std::vector<BYTE> lying = block;
    lying[92] = 0xFF;  // inside the first child's header
    lying[93] = 0x7F;
    std::vector<BYTE> exact = Exact(lying.data(), lying.size());
    EXPECT_FALSE(VerQueryValueW(exact.data(), u"\\StringFileInfo\\040904b0\\CompanyName", &value, &length));

    // A block copied into the resource's own size has no room for 8-bit texts; one cut short holds
    // a root no longer than what was copied, so queries stay inside it.
    std::vector<BYTE> tight = VersionBlock(DWORD(block.size() / 2));
    ASSERT_TRUE(VerQueryValueW(tight.data(), u"\\StringFileInfo\\040904b0\\CompanyName", &value, &length));
    EXPECT_FALSE(VerQueryValueA(tight.data(), "\\StringFileInfo\\040904b0\\CompanyName", &value, &length));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    for (DWORD cut : {0u, 1u, 39u, 120u}) {
        std::vector<BYTE> shortBlock = VersionBlock(cut ? cut : 1);
        if (cut == 0) shortBlock.clear();
        std::vector<BYTE> exactShort = Exact(shortBlock.data(), shortBlock.size());
        WORD root = 0;
        if (exactShort.size() >= 2) std::memcpy(&root, exactShort.data(), 2);
        EXPECT_LE(root, exactShort.size()) << cut;
        if (exactShort.size() >= 6) VerQueryValueW(exactShort.data(), u"\\VarFileInfo\\Translation", &value, &length);
    }
}

TEST(VersionInfo, AFileThatIsNotThereHasNoVersionInformation) {
    pf::Machine machine{{}};
    DWORD handle = 7;
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\WINDOWS\\system32\\nothing.dll", &handle), 0u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    BYTE data[16];
    EXPECT_FALSE(GetFileVersionInfoW(u"C:\\WINDOWS\\system32\\nothing.dll", 0, sizeof data, data));
}

}  // namespace
