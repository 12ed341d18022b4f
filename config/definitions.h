// PROTOCOL and PACKER definition blocks of "UPSIEVE.CFG", and the placeholder
// substitution their command templates use.
#pragma once

#include <string>

class ConfigLines;

// Replaces the first `placeholder` in `text` by `value`; the position right
// after the inserted value, or std::string::npos when there was none.
size_t ReplaceFirst(std::string& text, const std::string& placeholder, const std::string& value);

// Read the lines after a PROTOCOL or PACKER line up to "END" and append the
// record to protocolTable or packerTable. False when the file ended inside
// the block (the record is then not kept and reading stops).
bool ReadProtocolBlock(ConfigLines& lines);
bool ReadPackerBlock(ConfigLines& lines);

// The caller's name as "*U" puts it in: one word, no redirection, quote or switch.
std::string CallerNameForCommand(const std::string& name);
