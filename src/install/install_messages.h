#pragma once

#include <cstdint>
#include <string>

#include "install/user_data_backup.h"

// What the install page tells the driver when it cannot keep the driver's
// files safe, when the update did not complete, and where the files are.
// Folders are given in Windows form and named as the PC shows them.

// The folder as the messages name it.
std::string ShownFolder(const std::string& folder);

// The backup could not be made; nothing on the card was touched.
std::string BackupFailedText(const std::string& backupFolder, const std::string& reason);
// The card's other files could not be kept on the PC; nothing on the card was touched.
std::string KeptFailedText(const std::string& keptFolder, const std::string& reason);
// The new data is on the card but not all the user's files went back.
std::string PutBackFailedText(const std::string& reason, const std::string& backupFolder);
// The card went away during the install; `backupFolder` may be empty.
std::string CardGoneText(const std::string& backupFolder);
// The user closed the wizard during the copy; `backupFolder` may be empty.
std::string StoppedText(const std::string& backupFolder);
// "更新完成", the end of a complete update.
std::string CompletedText();
// Added to every message that ends an install once files were moved off
// the card: where they are. Empty without a folder.
std::string KeptNote(const std::string& keptFolder);
// Added to "更新完成" when some of the driver's other files of the
// navigation folder did not go back onto the card: where they are.
std::string OthersLeftNote(const std::string& folder);

// Another install holds the card; nothing was touched.
std::string CardBusyText();
// The update could not be marked on the card or in its journal; nothing on
// the card was touched.
std::string MarkFailedText(uint32_t error);
// An earlier update of this card was interrupted: this install finishes it
// and puts back the files saved then (`backupFolder`, may be empty or gone).
std::string InterruptedUpdateText(const std::string& backupFolder);

// Reasons.
std::string NoRoomReason(uint64_t needed, uint64_t free);
std::string FolderFailureReason(uint32_t error);
std::string SaveFailureReason(const FileFailure& failure);
std::string PutBackFailureReason(const FileFailure& failure);
std::string NoApplicationDataReason();
