/*
 * Checks the shape of note window tokens, builds the address a token is passed in, and tracks open
 * note window labels with a counter that only grows.
 */
#include "lib/note_windows.h"

namespace folian::host {

bool isWindowToken(std::string_view token) {
  if (token.size() != 36) return false;
  for (char c : token) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '-') return false;
  }
  return true;
}

std::string noteWindowPath(std::string_view token) {
  return "index.html?quarn-window=" + std::string(token);
}

std::optional<std::string> NoteWindowRegistry::reserve() {
  if (full()) return std::nullopt;
  // fetch_add returns the value before the increment, so the first label is "note-1".
  std::string label = "note-" + std::to_string(next_.fetch_add(1));
  open_.insert(label);
  return label;
}

void NoteWindowRegistry::release(std::string_view label) {
  if (auto it = open_.find(label); it != open_.end()) open_.erase(it);
}

}  // namespace folian::host
