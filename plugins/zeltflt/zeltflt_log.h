// The stand-in spool filter's files in the host root: the log of every call
// it was given (one line each: module file name, call, arguments) and the
// job files it appends the bytes to. Shared by the stand-in and the tests
// that read what it received. Test equipment only.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host.h"

namespace zeltflt {

inline std::string Folder() { return HostRootDir() + "/zeltflt"; }
inline std::string LogPath() { return Folder() + "/calls.txt"; }

// The job file of a job: the host fact "zeltflt.job" (a path inside the
// host root) when set, else host/jobs/job-<job id>.zjob.
inline std::string JobPath(uint32_t jobId) {
  std::string fact = HostGetFact("zeltflt.job");
  if (!fact.empty()) return HostRootDir() + "/" + fact;
  return HostRootDir() + "/host/jobs/job-" + std::to_string(jobId) + ".zjob";
}

inline void MakeFolders(const std::string& file) {
  for (size_t at = HostRootDir().size() + 1; (at = file.find('/', at)) != std::string::npos; ++at)
    ::mkdir(file.substr(0, at).c_str(), 0700);
}

inline void AppendLog(const std::string& line) {
  MakeFolders(LogPath());
  std::ofstream out(LogPath(), std::ios::app);
  out << line << '\n';
}

inline std::vector<std::string> ReadLog() {
  std::vector<std::string> lines;
  std::ifstream in(LogPath());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline void ClearLog() { std::remove(LogPath().c_str()); }

inline void AppendJob(uint32_t jobId, const void* bytes, size_t length) {
  const std::string path = JobPath(jobId);
  MakeFolders(path);
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(length));
}

inline std::vector<uint8_t> ReadJob(uint32_t jobId) {
  std::vector<uint8_t> bytes;
  std::ifstream in(JobPath(jobId), std::ios::binary | std::ios::ate);
  if (!in) return bytes;
  bytes.resize(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace zeltflt
