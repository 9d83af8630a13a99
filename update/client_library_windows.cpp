// Loading the client library on Windows (update/client_library.h).
//
// The module is taken from one place only: the folder `modules` beside the
// program's own executable (the installation folder, which the installer
// makes writable by administrators alone), by its full path. The module's
// own DLLs (the client library) come from its folder and the system's, never
// from the current folder or a folder on PATH. The file is opened and held
// open, with others allowed to read it but not to write, rename or delete
// it, from before it is checked until the end of the process, so what is
// loaded is what was checked; it must be a whole 64-bit DLL: every section
// its headers name lies inside the file.
#include "update/client_library.h"

#include "generated/client_module.h"
#include "update/client_api.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace update {

namespace {

namespace fs = std::filesystem;

// The most sections a module may have; the linker writes about a dozen.
constexpr unsigned max_sections = 96;

fs::path program_file() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (length == 0)
            return {};
        if (length < file.size()) {
            file.resize(length);
            return fs::path(file);
        }
        file.resize(file.size() * 2);
    }
}

bool read_at(HANDLE file, unsigned long long offset, void* buffer, DWORD size) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFU);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32U);
    DWORD got = 0;
    return ReadFile(file, buffer, size, &got, &at) != 0 && got == size;
}

// A 64-bit DLL whose headers and sections all lie inside the file, so that
// mapping it never touches a page past its end.
bool whole_dll(HANDLE file, unsigned long long file_size) {
    IMAGE_DOS_HEADER dos{};
    if (file_size < sizeof dos || !read_at(file, 0, &dos, sizeof dos) ||
        dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0)
        return false;
    const auto nt_offset = static_cast<unsigned long long>(dos.e_lfanew);
    IMAGE_NT_HEADERS64 nt{};
    if (nt_offset > file_size || sizeof nt > file_size - nt_offset ||
        !read_at(file, nt_offset, &nt, sizeof nt))
        return false;
    if (nt.Signature != IMAGE_NT_SIGNATURE || nt.FileHeader.Machine != IMAGE_FILE_MACHINE_AMD64 ||
        (nt.FileHeader.Characteristics & IMAGE_FILE_DLL) == 0 ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC ||
        nt.FileHeader.NumberOfSections == 0 || nt.FileHeader.NumberOfSections > max_sections ||
        nt.OptionalHeader.SizeOfHeaders > file_size)
        return false;
    const unsigned long long table = nt_offset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                     nt.FileHeader.SizeOfOptionalHeader;
    const unsigned long long table_size =
        std::size_t{nt.FileHeader.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (table > file_size || table_size > file_size - table)
        return false;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    if (!read_at(file, table, sections.data(), static_cast<DWORD>(table_size)))
        return false;
    for (const IMAGE_SECTION_HEADER& section : sections) {
        if (section.PointerToRawData > file_size ||
            section.SizeOfRawData > file_size - section.PointerToRawData)
            return false;
    }
    return true;
}

// The module file, opened, held and checked once for the whole process.
struct CheckedModule {
    fs::path path;
    HANDLE file = INVALID_HANDLE_VALUE;
};

CheckedModule find_module() {
    const fs::path program = program_file();
    if (program.empty() || !program.is_absolute())
        return {};
    const fs::path candidate = program.parent_path() / client_module::folder / client_module::file;
    // Not through a link: a reparse point is opened as itself, and refused.
    HANDLE file = CreateFileW(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool usable =
        GetFileInformationByHandle(file, &info) != 0 &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        whole_dll(file,
                  (static_cast<unsigned long long>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow);
    if (!usable) {
        CloseHandle(file);
        return {};
    }
    // Held for the rest of the process, like the module.
    return {candidate, file};
}

const CheckedModule& checked_module() {
    static const CheckedModule module = find_module();
    return module;
}

const ClientApi* load() {
    const CheckedModule& module = checked_module();
    if (module.file == INVALID_HANDLE_VALUE)
        return nullptr;
    // The C library's copy of the environment, which the client library
    // reads, and the process's.
    for (const char* variable : plugin_variables)
        _putenv_s(variable, "");
    // Its DLLs from its own folder and the system's only.
    HMODULE handle =
        LoadLibraryExW(module.path.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (handle == nullptr)
        return nullptr;
    const auto* api = reinterpret_cast<const ClientApi*>(GetProcAddress(handle, client_api_symbol));
    if (api == nullptr || api->size != sizeof(ClientApi)) {
        FreeLibrary(handle); // not ours: nothing of it is used
        return nullptr;
    }
    return api;
}

} // namespace

std::string client_module_path() {
    const fs::path& path = checked_module().path;
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

const ClientApi* client_api() {
    static const ClientApi* const api = load();
    return api;
}

} // namespace update
