// File and directory utilities shared by the whole module.
#pragma once

#include <string>

void SetHomeDir();
// 0 done, 1 failed.
int ChangeDir(const std::string& path);
void MakeDir(const std::string& path);
void RemoveDir(const std::string& path);
void DeleteAllFiles(const std::string& directory);
// Deletes a file; 0 when it was deleted, -1 otherwise.
int DeleteFile(const std::string& path);
