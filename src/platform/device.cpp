/*
 * Puts the clipboard, web addresses and mail links behind calls that work with or without a
 * desktop. Opening an address and using the clipboard first ask desktop(), then go through SDL or
 * leave a record in the trace, the log or DeviceState. That state belongs to the app, and until
 * setDesktopAvailable() turns it on the headless path is taken.
 */
#include "platform/device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/log.h"
#include "engine/ui/toast.h"
#include "platform/localization.h"

namespace platform {
namespace {

// Spelled out as ASCII ranges because isalnum() would depend on the locale.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

bool desktop(engine::App& app) {
  const DeviceState* s = app.services().find<DeviceState>();
  return s != nullptr && s->desktop;
}

}  // namespace

void setDesktopAvailable(engine::App& app, bool available) { app.services().get<DeviceState>().desktop = available; }

std::string percentEncode(std::string_view text) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  // The worst case is three characters for each byte, so appending never reallocates.
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Plain char may be signed, and a negative value would index outside kHex. Byte 0xC3 gives 12
    // and 3, so it is written "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4U];
      out += kHex[c & 0x0FU];
    }
  }
  return out;
}

std::string mailtoUrl(std::string_view address, std::string_view subject, std::string_view body) {
  std::string url = "mailto:";
  url += address;
  url += "?subject=";
  url += percentEncode(subject);
  url += "&body=";
  url += percentEncode(body);
  return url;
}

bool openUrl(std::string_view url, engine::App& app) {
  // A string_view need not end in a null, which SDL's C interface requires.
  const std::string u(url);
  if (!desktop(app)) {
    if (engine::JsonWriter* j = app.trace().beginEvent("url")) {
      j->key("url").value(u);
      app.trace().endEvent();
    }
    // A recorded address counts as opened, so callers behave the same headless.
    return true;
  }
  if (SDL_OpenURL(u.c_str()) != 0) {
    engine::log("cannot open " + u + ": " + SDL_GetError());
    return false;
  }
  return true;
}

bool copyToClipboard(std::string_view text, engine::App& app) {
  const std::string t(text);
  if (!desktop(app)) {
    engine::log("clipboard (headless, the desktop's is left alone): " + t);
    app.services().get<DeviceState>().clipboard = t;
  } else if (SDL_SetClipboardText(t.c_str()) != 0) {
    engine::log(std::string("cannot copy to the clipboard: ") + SDL_GetError());
    return false;
  }
  const auto* words = app.system<Localization>();
  std::string confirm = words ? words->translate("CopiedToClipboard", t) : std::string();
  // Covers both an app without Localization and a phrase missing from the catalogue, since
  // translate() returns empty text for the latter.
  if (confirm.empty()) confirm = "Copied to clipboard: " + t;
  engine::showToast(app, std::move(confirm));
  return true;
}

std::string clipboardText(engine::App& app, std::size_t maxBytes) {
  if (!desktop(app)) {
    const DeviceState* s = app.services().find<DeviceState>();
    return s == nullptr ? std::string() : s->clipboard.substr(0, maxBytes);
  }
  // An empty clipboard is an ordinary case, so it leaves here without a log line.
  if (SDL_HasClipboardText() != SDL_TRUE) return {};
  char* text = SDL_GetClipboardText();
  if (text == nullptr) {
    engine::log(std::string("cannot read the clipboard: ") + SDL_GetError());
    return {};
  }
  // The text is copied before SDL_free() because the buffer comes from SDL's allocator and must go
  // back to it.
  std::string out(text, std::min(std::strlen(text), maxBytes));
  SDL_free(text);
  return out;
}

}  // namespace platform
