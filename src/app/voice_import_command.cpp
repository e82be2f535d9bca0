/*
 * Checks the two command-line texts and hands them to the importer as code page 932. The bank path
 * is made absolute first, so the backslash check and the messages see the full path. A refused
 * argument ends the command with kExitUsage before the import starts; otherwise the importer's
 * result is the exit code.
 */
#include "app/voice_import_command.h"

#include "app/cli.h"
#include "app/command_errors.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "voiceimport/voice_import.h"

namespace lirabell {

int ImportVoiceCommand(const std::string& libraryFolder, const std::string& bankUtf8, const std::string& nameUtf8,
                       std::ostream& out) {
  const std::string bank = AbsoluteUtf8Path(bankUtf8);
  voiceimport::ImportRequest request;
  request.libraryFolder = libraryFolder;
  if (BackslashInName(bank)) {
    ShowUtf8Message("lirabell-conv: " + BackslashRefusal("voicebank folder", bank));
    return kExitUsage;
  }
  auto bankPath = PathFromUtf8(bank);
  auto name = PathFromUtf8(nameUtf8);
  // When both texts fail to convert, the message names the bank folder only.
  if (!bankPath || !name) {
    ShowUtf8Message("lirabell-conv: \"" + (!bankPath ? bank : nameUtf8) +
                    "\" cannot be written in Shift-JIS (code page 932).");
    return kExitUsage;
  }
  request.bankFolder = *bankPath;
  request.displayName = *name;
  return voiceimport::RunVoiceImport(request, out);
}

}  // namespace lirabell
