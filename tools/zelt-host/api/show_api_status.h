// zelt-host api status [ID ...], zelt-host api set ID VALUE [SWITCH] and
// zelt-host api set ID FIELD=VALUE ...: the
// status records of a settings-API session on the sample printer, read and
// set through the loaded ZELTEXC6.DLL as an outside program does.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Opens a session at level 16 and prints one line per status: the fields of
// its record by name ("status 22: version 1, value 0", "status 15: version 1,
// type 3, odd 0, even 0, switch 0"; a record whose layout
// the job does not know prints its size), or "failed" with the last error.
// No ids: every status id the session supports (its status bitmap). 0, or 1
// when the DLL or the session cannot be had; 2 for an id that is not a
// number.
int HostShowApiStatus(const std::vector<const char*>& ids, FILE* out);
// Sets a status of the plain layout (version 1, the value, the switch field
// when given) and prints the answer, the ids marked in the changed-status
// bitmap and the last error. 0 when the set answered 0, 1 when it failed
// or the DLL or the session cannot be had, 2 for a word that is not a
// number.
int HostSetApiStatus(const char* id, const char* value, const char* onOff, FILE* out);
// Sets a status with named fields (api status prints them), each word
// FIELD=VALUE ("version=N" sets the record version, 1 when not given; the
// other fields are 0), and prints as HostSetApiStatus does. 2 for an id
// without named fields, an unknown field or a word that is not
// FIELD=NUMBER.
int HostSetApiStatusFields(const char* id, const std::vector<const char*>& words, FILE* out);

// One step of a session: set a record (ID VALUE [SWITCH] or ID FIELD=VALUE
// ...), read one (ID [FIELD=VALUE ...]) or have the session hand out its
// devmode (the mode word; outFile, when not empty, gets its bytes).
struct HostApiStep {
  enum Kind { kSet, kStatus, kDevmode } kind;
  std::vector<std::string> words;
  std::string outFile;
};
// The words of "api set": records separated by commas ("9 3, 15 type=1
// switch=1"), each a set step; with outFile a last step writes the current
// devmode there. False, with the reason printed, for a record that is none.
bool HostParseApiSetWords(const std::vector<const char*>& words, const char* outFile, std::vector<HostApiStep>* steps,
                          FILE* out);
// A script of steps, one a line: "set ID ...", "status ID [FIELD=VALUE
// ...]", "devmode defaults|stored|current [--out FILE]"; blank lines and
// lines that begin with # are passed over. False, with "line N: " and the
// reason printed, for a line that is no step.
bool HostParseApiScript(const std::string& text, std::vector<HostApiStep>* steps, FILE* out);
// Runs the steps in order on one session at level 16, printing each step's
// answer and last error (a set also the statuses it changed and the record
// read back). 0 when every step succeeded, else 1 (the steps after a
// failed one still run).
int HostRunApiSteps(const std::vector<HostApiStep>& steps, FILE* out);
