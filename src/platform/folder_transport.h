#pragma once
// The mail transport over two folders, for running the relay offline (`tovi run --mailbox DIR
// --outbox DIR`): the mailbox is a folder of ".eml" files, numbered in file-name order, and a
// deleted message's file is removed when the session closes; each sent mail is written into the
// outbox as "NNNNNN.eml". Messages are decoded and composed exactly as over the network.

#include <filesystem>
#include <memory>

#include "platform/mail_transport.h"

namespace tovi {

std::unique_ptr<MailTransport> MakeFolderMailTransport(std::filesystem::path mailbox,
                                                       std::filesystem::path outbox);

}  // namespace tovi
