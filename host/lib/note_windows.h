#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Note windows: the capability token a page passes in, and the numbering and limit of the
// windows that are open.
namespace folian::host {

// Exactly 36 characters, each an ASCII hexadecimal digit (either case) or "-". Where the
// hyphens stand is the pages' concern.
bool isWindowToken(std::string_view token);

// The address a note window loads, relative to the app origin.
std::string noteWindowPath(std::string_view token);

// Counts open note windows and hands out their labels. Numbers start at 1 and are never
// reused during one run, also when the window they were taken for could not be created.
class NoteWindowRegistry {
 public:
  explicit NoteWindowRegistry(int limit) : limit_(limit) {}

  bool full() const { return static_cast<int>(open_.size()) >= limit_; }

  // Takes the next number and counts its window as open; nothing when the limit is reached.
  std::optional<std::string> reserve();

  // Forgets a window that closed or could not be created. Unknown labels are ignored.
  void release(std::string_view label);

  int openCount() const { return static_cast<int>(open_.size()); }

 private:
  int limit_;
  std::atomic<std::uint64_t> next_{1};
  std::set<std::string, std::less<>> open_;
};

}  // namespace folian::host
