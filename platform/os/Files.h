#pragma once
// Opening files. The engine keeps its path texts as they were written for
// its original platform ("assets\\userconfig.cfg", "./assets/script/"); this
// is the one place that turns them into paths the host can open, by making
// every '\\' a '/'. Everything that opens a file goes through here.
#include <fstream>
#include <string>
#include <string_view>

namespace Thornwick::os {

// The path with every backslash turned into a forward slash.
std::string nativePath(std::string_view path);

// Opens for reading; test the stream to know whether it opened.
std::ifstream openInput(std::string_view path, bool binary = false);

// Opens for writing (truncating), or for appending.
std::ofstream openOutput(std::string_view path, bool binary = false, bool append = false);

// Whether a file or folder of that name exists.
bool fileExists(std::string_view path);

}  // namespace Thornwick::os
