// Windows: the update check loads its client module only from the folder
// `modules` beside the program, by its full path, with the module's own DLLs
// from that folder and the system's: never a module or a client library from
// the current folder or a folder on PATH, and never a damaged one. Each case
// runs module_path_probe (copied into a folder of its own) as a process of
// its own, since a process opens its module once.
#include "generated/client_module.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <windows.h>

namespace {

namespace fs = std::filesystem;

const std::string kModule(update::client_module::file);

// What the probe printed: the module's path, then "loaded" or "none".
std::string run_probe(const fs::path& probe) {
    const std::wstring command = L"\"\"" + probe.wstring() + L"\"\"";
    std::FILE* pipe = _wpopen(command.c_str(), L"r");
    if (pipe == nullptr)
        return "(did not start)";
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    _pclose(pipe);
    std::erase(out, '\r');
    return out;
}

void copy_over(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

enum class Beside { nothing, module, truncated_module, program_as_module };

struct Case {
    const char* name;
    Beside beside; // what the folder `modules` beside the program holds
    bool loads;
};

class ModuleLoader : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("quorvex-modules-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "program");
        fs::create_directories(root_ / "planted");
        probe_ = root_ / "program" / "module_path_probe.exe";
        copy_over(QUORVEX_PROBE, probe_);
    }
    void TearDown() override {
        fs::current_path(before_);
        SetEnvironmentVariableW(L"PATH", path_before_.c_str());
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path root_;
    fs::path probe_;
    fs::path before_ = fs::current_path();
    std::wstring path_before_ = _wgetenv(L"PATH");
};

TEST_P(ModuleLoader, TakesOnlyAWholeModuleBesideTheProgram) {
    const Case& c = GetParam();
    // A real module with its client library where the ordinary search looks:
    // the current folder, which is on PATH too.
    const fs::path planted = root_ / "planted";
    copy_over(QUORVEX_CLIENT_MODULE, planted / kModule);
    copy_over(QUORVEX_MARIADB_DLL, planted / "libmariadb.dll");
    fs::current_path(planted);
    const std::wstring path = planted.wstring() + L";" + path_before_;
    SetEnvironmentVariableW(L"PATH", path.c_str());
    // The ordinary search from here finds the planted one: a refusal below
    // comes from the search the program asks for.
    HMODULE ordinary = LoadLibraryA(kModule.c_str());
    EXPECT_NE(ordinary, nullptr);
    if (ordinary != nullptr)
        FreeLibrary(ordinary);

    const fs::path modules = root_ / "program" / update::client_module::folder;
    const fs::path module = modules / kModule;
    if (c.beside != Beside::nothing) {
        fs::create_directories(modules);
        copy_over(QUORVEX_MARIADB_DLL, modules / "libmariadb.dll");
    }
    if (c.beside == Beside::module) {
        copy_over(QUORVEX_CLIENT_MODULE, module);
    } else if (c.beside == Beside::truncated_module) {
        std::ifstream in(QUORVEX_CLIENT_MODULE, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GT(bytes.size(), 4096U);
        std::ofstream(module, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    } else if (c.beside == Beside::program_as_module) {
        copy_over(QUORVEX_PROBE, module);
    }

    const std::string expected = c.loads ? module.string() + "\nloaded\n" : "\nnone\n";
    EXPECT_EQ(run_probe(probe_), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ModuleLoader,
    ::testing::Values(Case{"NothingBesideTheProgram", Beside::nothing, false},
                      Case{"TheModuleBesideTheProgram", Beside::module, true},
                      Case{"ATruncatedModule", Beside::truncated_module, false},
                      Case{"AProgramInPlaceOfTheModule", Beside::program_as_module, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
