// Windows: the update check loads its client module only from the folder
// `modules` beside the program, by its full path, with the module's own DLLs
// from that folder and the system's: never a module or a client library from
// the current folder or a folder on PATH, and never a damaged one. Each case
// runs module_path_probe (copied into a folder of its own) as a process of
// its own, since a process opens its module once. Nor does it load a plugin
// that the environment names.
#include "generated/client_module.h"

#include "tests/support/loopback.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

namespace {

namespace fs = std::filesystem;

const std::string kModule(update::client_module::file);

// What the probe printed: the module's path, then "loaded" or "none".
std::string run_probe(const fs::path& probe, const std::string& arguments = {}) {
    const std::wstring command =
        L"\"\"" + probe.wstring() + L"\" " + fs::path(arguments).wstring() + L"\"";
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

class ProgramFolder : public ::testing::Test {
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

class ModuleLoader : public ProgramFolder, public ::testing::WithParamInterface<Case> {};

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

// Environment variables set for the child processes of a test, and
// removed after it.
class Environment {
public:
    explicit Environment(std::vector<std::pair<std::string, std::string>> variables)
        : variables_(std::move(variables)) {
        for (const auto& [name, value] : variables_)
            _putenv_s(name.c_str(), value.c_str());
    }
    ~Environment() {
        for (const auto& variable : variables_)
            _putenv_s(variable.first.c_str(), "");
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> variables_;
};

// The client library loads the plugins that LIBMYSQL_PLUGINS names from the
// folder that MARIADB_PLUGIN_DIR (or LIBMYSQL_PLUGIN_DIR) names while it
// initialises. The update check loads none of them.
TEST_F(ProgramFolder, EnvironmentPluginsAreNotLoaded) {
    const fs::path modules = root_ / "program" / update::client_module::folder;
    fs::create_directories(modules);
    copy_over(QUORVEX_CLIENT_MODULE, modules / kModule);
    copy_over(QUORVEX_MARIADB_DLL, modules / "libmariadb.dll");
    const fs::path alone = root_ / "alone"; // the library on its own
    fs::create_directories(alone);
    copy_over(QUORVEX_PLUGIN_PROBE, alone / "plugin_probe.exe");
    copy_over(QUORVEX_MARIADB_DLL, alone / "libmariadb.dll");
    const fs::path plugins = root_ / "plugins";
    fs::create_directories(plugins);
    copy_over(QUORVEX_PLANTED, plugins / "quorvex_planted.dll");
    const fs::path mark = root_ / "mark"; // made whenever the planted DLL is loaded
    const Environment environment({{"LIBMYSQL_PLUGINS", "quorvex_planted"},
                                   {"MARIADB_PLUGIN_DIR", plugins.string()},
                                   {"LIBMYSQL_PLUGIN_DIR", plugins.string()},
                                   {"QUORVEX_PLANTED_MARK", mark.string()}});

    // The library does load it when it is named so.
    run_probe(alone / "plugin_probe.exe");
    EXPECT_TRUE(fs::exists(mark)) << "the library loaded no plugin of the environment";
    fs::remove(mark);

    // A server that answers on TCP, so that the check loads the library and
    // initialises it, and then goes away.
    loopback::Listener server;
    int connections = 0;
    std::thread serving([&] {
        loopback::Socket socket = server.accept(std::chrono::seconds(10));
        if (socket != update::net::no_socket) {
            ++connections;
            update::net::close(socket);
        }
    });
    const std::string out = run_probe(probe_, "check " + std::to_string(server.port()));
    serving.join();
    EXPECT_EQ(connections, 1) << "the check never reached the server";
    EXPECT_EQ(out, (modules / kModule).string() + "\nloaded\n");
    EXPECT_FALSE(fs::exists(mark)) << "the plugin the environment names was loaded";
}

} // namespace
