// The host program showing a picture: a bitmap of the sample printer's
// user-interface resource module by id, or a .bmp file, drawn under a
// caption line in the dialog font on the button-face colour and saved as a
// PNG; it prints the picture's width, height, bits per pixel and colour
// table size.
#pragma once

#include <cstdio>
#include <string>

// `what` is a resource id (digits) or the host path of a .bmp file. The
// module is the user-interface resource module's Windows path (used for
// ids). 0, or 1 with the reason on out when the picture cannot be loaded
// or the PNG cannot be written.
int HostShowPicture(const std::string& what, const std::u16string& module, const std::string& pngPath, FILE* out);

struct SettingsInstance;
// The same with ids loaded as the driver loads them (LoadBitmapById: the
// bitmap resource DLL or the user-interface resource DLL, by the id's
// range); a last line "module: ..." says which module served the id.
int HostShowInstancePicture(SettingsInstance* inst, const std::string& what, const std::string& pngPath, FILE* out);
