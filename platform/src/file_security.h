// The descriptors the host records for files: one record per file, kept in
// the host root's "filesecurity" folder under the file's host path, which
// the file functions move and drop with the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

void FileSecurityRecord(const std::string& hostPath, const std::vector<uint8_t>& descriptor);
bool FileSecurityRead(const std::string& hostPath, std::vector<uint8_t>& descriptor);
void FileSecurityDrop(const std::string& hostPath);
void FileSecurityMove(const std::string& fromHostPath, const std::string& toHostPath);
