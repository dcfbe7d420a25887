// Screen files shown page by page, in ANSI or plain text as the caller takes.
#pragma once

#include <string>

#include "kit/door.h"

namespace kit {

// File display: the file name is trimmed in place.
void ShowFile(Door& d, std::string& fileName, int pauseAtEnd, int mode);
void PagePrompt(Door& d);
bool FileExists(const std::string& name);

}  // namespace kit
