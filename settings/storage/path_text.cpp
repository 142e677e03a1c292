/*
 * Takes paths apart by scanning for backslashes and dots, and returns pointers into the caller's
 * text, not copies. The file-name scan comes first for both the extension and the base name, so a
 * dot in a folder is not mistaken for one in the name. Replacing an extension turns the extension
 * pointer into an offset that tells how much of the source to keep.
 */
#include "settings/storage/path_text.h"

namespace {

int TextLength(const WCHAR* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

}  // namespace

const WCHAR* PathGetFileName(const WCHAR* path) {
  if (path == nullptr) return nullptr;
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p != 0; ++p)
    if (*p == u'\\') name = p + 1;
  return name;
}

const WCHAR* PathGetExtension(const WCHAR* path, int* length) {
  if (length != nullptr) *length = 0;
  if (path == nullptr) return nullptr;
  const WCHAR* name = PathGetFileName(path);
  if (*name == 0) return path;
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = name; *p != 0; ++p)
    if (*p == u'.') dot = p;
  if (dot == nullptr) return name;
  if (length != nullptr) *length = TextLength(dot + 1);
  return dot + 1;
}

const WCHAR* PathGetBaseName(const WCHAR* path, int* length) {
  if (length != nullptr) *length = 0;
  if (path == nullptr) return nullptr;
  const WCHAR* name = PathGetFileName(path);
  int n = 0;
  while (name[n] != 0 && name[n] != u'.') ++n;
  if (length != nullptr) *length = n;
  return name;
}

int PathHasShortExtension(const WCHAR* path) {
  if (path == nullptr) return 0;
  int baseLength = 0;
  int extLength = 0;
  PathGetBaseName(path, &baseLength);
  PathGetExtension(path, &extLength);
  return (baseLength > 0 && extLength >= 1 && extLength <= 3) ? 1 : 0;
}

int PathReplaceExt(WCHAR* destination, const WCHAR* source, const WCHAR* extension, int size) {
  if (destination == nullptr || size <= 0) return 0;
  if (source == nullptr || source[0] == 0 || extension == nullptr) {
    destination[0] = 0;
    return 0;
  }
  int extLength = 0;
  const WCHAR* ext = PathGetExtension(source, &extLength);
  // The kept part includes the dot: in a.b.ysr the extension starts at index 4, so "a.b." stays.
  int keep = static_cast<int>(ext - source);
  int newLength = TextLength(extension);
  // Equality is refused too, as the terminator needs a slot. Nothing has been copied yet, but a
  // refused in-place call still empties the source, since both are one buffer.
  if (keep + newLength >= size) {
    destination[0] = 0;
    return 0;
  }
  // Source and destination may be the same buffer: the kept part stays put.
  for (int i = 0; i < keep; ++i) destination[i] = source[i];
  for (int i = 0; i < newLength; ++i) destination[keep + i] = extension[i];
  destination[keep + newLength] = 0;
  return 1;
}

int PathSetDataFileExt(WCHAR* destination, const WCHAR* source, int size) {
  return PathReplaceExt(destination, source, u"ysd", size);
}

int PathSetQualityExt(WCHAR* destination, const WCHAR* source, int size) {
  return PathReplaceExt(destination, source, u"ysq", size);
}

int PathIsAbsolute(const WCHAR* path) {
  if (path == nullptr) return 0;
  // Here and below, an index is read only after the one before it matched a nonzero character, so
  // a short path is not read past its terminator.
  if (path[0] == u'\\' && path[1] == u'\\') return 1;
  bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
  return (letter && path[1] == u':' && path[2] == u'\\') ? 1 : 0;
}
