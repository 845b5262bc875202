#pragma once
// A client's request run on one connection of the server's database, as the answer to send back.
#include "storage/remote/protocol.h"

class StorageClient;

// A failure of the statement is an error answer, a write refused over a changed row a conflict.
AnswerFrames RunRequest(StorageClient &database, const RemoteRequest &request);
