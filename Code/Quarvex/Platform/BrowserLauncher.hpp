#pragma once
// Opens the page: QUARVEX_BROWSER when set, else an app window of a Chromium-family browser on
// PATH, else the desktop's default browser through xdg-open.
#include <string>
#include <vector>

namespace quarvex {

// The argument vector that would open `url`. Throws QuarvexError when no opener exists.
std::vector<std::string> browser_command(const std::string& url);

// Starts browser_command(url) detached from us (its own session, reaped in the background) and
// returns at once; the window's life is followed over the page's event stream, not this process.
void open_browser(const std::string& url);

}  // namespace quarvex
