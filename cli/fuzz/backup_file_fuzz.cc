// Arbitrary bytes as a backup file for `folian backup open|verify`, read from a regular file and
// from a pipe. Both reads give the bytes unchanged; the envelope checks refuse or accept them;
// an envelope with the seed's salt is opened with the seed's passphrase (one key derivation,
// at start), and what decrypts is checked as a vault document. Nothing may crash or read past
// the limit.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "backup_input.h"
#include "folian/json.h"
#include "folian/vault/envelope.h"
#include "fuzz_check.h"
#include "vault_crypto.h"

using namespace folian;
using namespace folian::cli;

namespace {

// The salt and passphrase of core/fuzz/seeds/cli_backup_file/sealed.
constexpr std::string_view kSeedSalt = "dQuz5FRYf6rJZusOxOsCEg==";
constexpr std::string_view kSeedPassphrase = "correct horse battery staple";

// One scratch file for the whole run, removed when the run ends.
struct ScratchFile {
  std::string path = "/tmp/folian-fuzz-backup-XXXXXX";
  ScratchFile() {
    int fd = ::mkstemp(path.data());
    FUZZ_REQUIRE(fd >= 0);
    ::close(fd);
  }
  ~ScratchFile() { ::unlink(path.c_str()); }
};

const std::string& scratchFile() {
  static const ScratchFile file;
  return file.path;
}

std::string readThroughFile(std::string_view bytes) {
  int fd = ::open(scratchFile().c_str(), O_WRONLY | O_TRUNC);
  FUZZ_REQUIRE(fd >= 0);
  FUZZ_REQUIRE(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  Result<std::string> text = readBackupFile(scratchFile());
  FUZZ_REQUIRE(text.ok());
  return std::move(text).value();
}

std::string readThroughPipe(std::string_view bytes) {
  int ends[2];
  FUZZ_REQUIRE(::pipe(ends) == 0);
  FUZZ_REQUIRE(::write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  Result<std::string> text = readBackupFile("/proc/self/fd/" + std::to_string(ends[0]));
  ::close(ends[0]);
  FUZZ_REQUIRE(text.ok());
  return std::move(text).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A pipe holds 64 KiB; the fuzzer's inputs stay below that.
  if (size > 60000) return 0;
  static const Result<VaultKey> seedKey = deriveVaultKey(kSeedPassphrase, kSeedSalt);
  FUZZ_REQUIRE(seedKey.ok());
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text = readThroughFile(bytes);
  FUZZ_REQUIRE(text == bytes);
  FUZZ_REQUIRE(readThroughPipe(bytes) == bytes);

  auto envelope = vault::parseEnvelope(text);
  if (!envelope || envelope->saltText != kSeedSalt) return 0;
  auto plaintext = openEnvelope(*envelope, *seedKey);
  if (!plaintext) {
    FUZZ_REQUIRE(plaintext.error().message == kWrongKeyMessage ||
                 plaintext.error().message == "Decrypted vault exceeds 64 MiB");
    return 0;
  }
  auto document = json::parse(*plaintext);
  if (document) (void)vault::checkPlaintext(*document);
  return 0;
}
