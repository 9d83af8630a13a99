// Windows: the program opens libjpeg only from its own folder or the
// system's, never from the current folder or a folder on PATH, where anyone
// may have put a DLL of that name. This executable does not link libjpeg, so
// nothing has loaded it before the test.
#include "picture/library_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <windows.h>

namespace {

namespace fs = std::filesystem;

fs::path program_folder() {
    std::wstring file(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
    file.resize(length);
    return fs::path(file).parent_path();
}

TEST(LibraryLoader, LeavesOutTheCurrentFolderAndPath) {
    const std::string name = quorvex::library_loader::jpeg_file_name();
    ASSERT_FALSE(fs::exists(program_folder() / name))
        << "the test needs a program folder without " << name << ": " << program_folder();
    ASSERT_EQ(GetModuleHandleA(name.c_str()), nullptr) << name << " is loaded already";

    // A real libjpeg in a folder that is both the current one and on PATH.
    const fs::path planted =
        fs::temp_directory_path() / ("quorvex-planted-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(planted);
    fs::copy_file(QUORVEX_JPEG_DLL, planted / name, fs::copy_options::overwrite_existing);
    const fs::path before = fs::current_path();
    fs::current_path(planted);
    const std::wstring path = planted.wstring() + L";" + _wgetenv(L"PATH");
    SetEnvironmentVariableW(L"PATH", path.c_str());

    void* opened = quorvex::library_loader::open(name.c_str());
    // The ordinary search, from the same place, finds the planted one: so
    // the refusal above comes from the search the program asks for.
    HMODULE ordinary = LoadLibraryA(name.c_str());

    EXPECT_EQ(opened, nullptr);
    EXPECT_NE(ordinary, nullptr);
    if (ordinary != nullptr) {
        FreeLibrary(ordinary);
    }
    fs::current_path(before);
    std::error_code ignored;
    fs::remove_all(planted, ignored);
}

} // namespace
