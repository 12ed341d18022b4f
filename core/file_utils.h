// File and directory utilities shared by the whole module.
#pragma once

#include <string>

// "\" followed by the current directory of the current drive at start; a
// member of the module state (core/module_state.h).
extern std::string& homeDir;

void SetHomeDir();
// 0 done, 1 failed.
int ChangeDir(const std::string& path);
void MakeDir(const std::string& path);
void RemoveDir(const std::string& path);
void DeleteAllFiles(const std::string& directory);
// The file-name part of a path (a pointer into it).
const char* FileNamePart(const char* path);
// A directory and a name joined with one backslash ("\" + "A" gives "\A").
std::string JoinPath(const std::string& directory, const std::string& name);
// Deletes a file; 0 when it was deleted, -1 otherwise.
int DeleteFile(const std::string& path);
