/*
 * Reads the two inputs of `folian backup` that come from outside the process: a passphrase line
 * from a descriptor, and the backup file. Each read has a hard cap. readLine feeds
 * passphraseFromDescriptor, whose text must pass checkedPassphrase's UTF-8 test; readBackupFile
 * returns the raw text for the envelope parser.
 */
#include "backup_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "folian/unicode.h"
#include "folian/vault/envelope.h"

namespace folian::cli {

std::optional<std::string> readLine(int fd) {
  std::string line;
  char c = 0;
  // The loop stops once the line holds kMaxPassphraseRead + 1 bytes. A longer line therefore comes
  // back one byte over the limit, and the rest stays unread.
  while (line.size() <= kMaxPassphraseRead) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0 || c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

Passphrase checkedPassphrase(std::string text) {
  if (!unicode::isValidUtf8(text)) return {std::nullopt, "The passphrase is not valid UTF-8 text."};
  return {std::move(text), ""};
}

Passphrase passphraseFromDescriptor(int fd) {
  std::optional<std::string> text = readLine(fd);
  if (!text) {
    return {std::nullopt,
            "Could not read the passphrase from descriptor " + std::to_string(fd) + "."};
  }
  return checkedPassphrase(std::move(*text));
}

Result<std::string> readBackupFile(const std::string& path) {
  constexpr std::size_t kMaxBytes = vault::kMaxEnvelopeChars;
  OpError unreadable = OpError::invalid("Could not read “" + path + "”.");
  OpError tooLarge = OpError::invalid("Backup exceeds 96 MiB");
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                          &std::fclose);
  if (!file) return unreadable;
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) != 0) return unreadable;
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    return OpError::invalid("“" + path + "” is not a regular file or a pipe.");
  }
  if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > kMaxBytes) return tooLarge;
  std::string text;
  char chunk[1 << 16];
  for (;;) {
    // room keeps the text from growing past kMaxBytes + 1. Reaching that one extra byte is how a
    // pipe or a growing file is found too large.
    std::size_t room = kMaxBytes + 1 - text.size();
    std::size_t n = std::fread(chunk, 1, std::min(sizeof chunk, room), file.get());
    if (n == 0) break;
    text.append(chunk, n);
    if (text.size() > kMaxBytes) return tooLarge;
  }
  if (std::ferror(file.get())) return unreadable;
  return text;
}

}  // namespace folian::cli
