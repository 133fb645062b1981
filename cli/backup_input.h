#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "folian/result.h"

// What `folian backup` reads from outside: the passphrase from a descriptor and the backup
// file. Both read no more than their limit, whatever the other side sends.
namespace folian::cli {

// A passphrase is at most 1024 UTF-16 units, so at most 4096 UTF-8 bytes; a line is read no
// further than this.
inline constexpr std::size_t kMaxPassphraseRead = 65536;

// One line from a descriptor: up to a newline (dropped, with a CR before it), the end of
// input, or kMaxPassphraseRead + 1 bytes, whichever comes first. Nothing on a read error.
std::optional<std::string> readLine(int fd);

struct Passphrase {
  std::optional<std::string> text;
  std::string problem;  // set when there is no text
};

// `text` as a passphrase, or the refusal when it is not UTF-8 text.
Passphrase checkedPassphrase(std::string text);

// The passphrase on the first line of descriptor `fd`.
Passphrase passphraseFromDescriptor(int fd);

// The whole backup file, or the refusal. A backup is ASCII text, so its length in characters
// is its size in bytes: more than 96 MiB of bytes is refused, and never more than one byte
// past that is read, whatever the file claims. Only a regular file or a pipe is read; a
// device, a folder or a socket is refused before any read.
Result<std::string> readBackupFile(const std::string& path);

}  // namespace folian::cli
