// The compiled-in application settings: identity, the one window, security switches.
#pragma once

#include <string_view>

namespace corvane::settings {

inline constexpr std::string_view kProductName = "Corvane";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionPatch = 0;
// Names the web view's own profile folder, apart from the data directory.
inline constexpr std::string_view kIdentifier = "com.corvane.app";
static_assert(kIdentifier.size() == 15);
inline constexpr std::string_view kAuthors = "you";
inline constexpr std::string_view kDescription = "Corvane Application";
inline constexpr std::string_view kPackageName = "corvane";
// The program's data directory below the local data folder.
inline constexpr std::string_view kDataFolderName = "corvane";

inline constexpr std::string_view kDevServerUrl = "http://localhost:5173";

struct WindowSettings {
    std::string_view label;
    std::string_view url;  // a path inside the embedded assets
    std::string_view title;
    int width, height;
    int min_width, min_height;
    bool create;
    bool center;
    bool decorations;
    bool shadow;
    bool resizable, maximizable, minimizable, closable;
    bool maximized, fullscreen, visible, focus, focusable;
    bool transparent, always_on_top, always_on_bottom, skip_taskbar, content_protected;
    bool incognito;
    bool drag_drop_enabled;  // dropped files go to the host, never to the page
    bool use_https_scheme;
    bool zoom_hotkeys_enabled;
    bool browser_extensions_enabled;
    bool javascript_disabled;
};

inline constexpr WindowSettings kMainWindow{
    .label = "main",
    .url = "index.html",
    .title = kProductName,
    .width = 1000,
    .height = 700,
    .min_width = 800,
    .min_height = 600,
    .create = true,
    .center = false,
    .decorations = false,
    .shadow = true,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .maximized = false,
    .fullscreen = false,
    .visible = true,
    .focus = true,
    .focusable = true,
    .transparent = false,
    .always_on_top = false,
    .always_on_bottom = false,
    .skip_taskbar = false,
    .content_protected = false,
    .incognito = false,
    .drag_drop_enabled = true,
    .use_https_scheme = false,
    .zoom_hotkeys_enabled = false,
    .browser_extensions_enabled = false,
    .javascript_disabled = false,
};

// Security: no content-security policy, no prototype freezing, no asset protocol, no isolation frame,
// no extra response headers, and no global object of the script interface in the page.
inline constexpr bool kContentSecurityPolicy = false;
inline constexpr bool kFreezePrototype = false;
inline constexpr bool kAssetProtocol = false;
inline constexpr bool kGlobalScriptObject = false;

// The page calls the model providers itself; these addresses (the provider presets and loopback, where local
// servers and test peers run) are exempt from the web view's cross-origin checks so that a provider that sends no
// CORS headers still answers. Web security stays on for every other address.
inline constexpr std::string_view kCorsAllowlist[] = {
    "https://api.openai.com/*",
    "https://api.moonshot.cn/*",
    "https://api.deepseek.com/*",
    "https://generativelanguage.googleapis.com/*",
    "https://open.bigmodel.cn/*",
    "https://api.minimax.chat/*",
    "http://127.0.0.1/*",
    "http://localhost/*",
    "http://[::1]/*",
};

}  // namespace corvane::settings
