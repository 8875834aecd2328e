// The scripts the host puts into its own page before the page's scripts: the internals object and the link hand-off.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Defines window.__CORVANE_INTERNALS__ (invoke, transformCallback, unregisterCallback), the event
// delivery and the drag-region reports, over window.webkit.messageHandlers.<handler>. `token` is
// a random hexadecimal text that marks messages as coming from this script.
std::string internals_script(std::string_view handler, std::string_view token);

// Hands clicks on anchors with target "_blank" and a web, mail or telephone address to "plugin:shell|open".
std::string_view shell_open_script();

}  // namespace corvane
