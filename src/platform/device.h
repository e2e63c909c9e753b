#pragma once
// The desktop's device services the menus use: the clipboard and opening addresses (web pages,
// mail). In a window they go through SDL (SDL_SetClipboardText, SDL_OpenURL: the desktop's own
// handler, never a shell). Headless, or before a window says the desktop is there, nothing on
// the machine is touched: a `url` trace event, or a `log` line for the clipboard, records what
// would have been done, so tests and scripted runs see it.
#include <string>
#include <string_view>

#include "engine/app.h"

namespace platform {

// Whether this app has a desktop to talk to; the window sets it, headless apps never do.
struct DeviceState {
  bool desktop = false;
  // Headless, the app keeps its own clipboard: what it copied is what it can paste back.
  std::string clipboard;
};
void setDesktopAvailable(engine::App& app, bool available);

// Every byte outside RFC 3986's unreserved set (A-Z a-z 0-9 - . _ ~) as %XX, so text read as
// one query value can never end it (&, #), start another (?, =) or break the line.
std::string percentEncode(std::string_view text);
// mailto:ADDRESS?subject=...&body=... with both values percent-encoded. The address is a build
// setting and goes in as it is; an empty one lets the mail program ask for the recipient.
std::string mailtoUrl(std::string_view address, std::string_view subject, std::string_view body);

// Hands `url` to the desktop (or records it headless). False when the desktop refused it; the
// failure is one log line.
bool openUrl(std::string_view url, engine::App& app = engine::App::current());
// Puts `text` on the clipboard (or records it headless) and confirms with the toast "Copied to
// clipboard: TEXT" in the current language. False, with a log line and no toast, on failure.
bool copyToClipboard(std::string_view text, engine::App& app = engine::App::current());
// The clipboard's text (the desktop's in a window, the app's own headless); empty when it holds
// none or cannot be read (one log line then). At most `maxBytes` of it: a paste box needs no more.
std::string clipboardText(engine::App& app = engine::App::current(), std::size_t maxBytes = 256);

}  // namespace platform
