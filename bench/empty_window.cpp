// The smallest Windows window program, without Qt: one window of the minimal
// Qt program's size with one line of text, drawn by GDI. Once its first paint
// is done, it reports "painted" and ends. Under Wine its start-up is what Wine
// itself takes to start a process and show and paint a window (user32, GDI's
// fonts, the X server), which the Qt programs on the windows platform plugin
// pay too.
#include "bench/report_painted.h"

#include <iterator>

namespace {

constexpr UINT painted_message = WM_APP;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        static const wchar_t text[] = L"Quorvex";
        TextOutW(dc, 8, 8, text, static_cast<int>(std::size(text) - 1));
        EndPaint(window, &paint);
        // Posted: handled once this paint is over, as the Qt hooks wait for
        // the whole frame.
        PostMessageW(window, painted_message, 0, 0);
        return 0;
    }
    case painted_message:
        bench::report_painted();
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

int main() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = L"empty_window";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, window_class.lpszClassName, L"Quorvex", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 376, 280, nullptr, nullptr,
                                  instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 1; // ended without painting
}
