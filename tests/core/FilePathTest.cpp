/*
 * Checks FilePath parsing against tables of inputs, each run under a working directory forced with
 * setWorkingDirectoryOverride. Parsing yields the stored text, a relative flag, a relative form
 * and an absolute form, and the last segment split into name and extension. Relative inputs get
 * '/' separators and are resolved against the working directory. Absolute inputs, starting with a
 * drive or a leading '/', keep their text with the drive letter lower-cased and get a relative
 * form computed back from the working directory. Each table clears the override afterwards, so
 * later tests see the real working directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/FilePath.h"

using namespace Thornwick;

namespace {

// One row: the input text and every field that parsing it should yield.
struct Case {
  const char* text;
  bool relative;
  const char* relativePath;
  const char* absolutePath;
  const char* name;
  const char* extension;
};

// Runs a table of cases against a working directory put in place for it.
void runTable(const std::string& cwd, const std::vector<Case>& cases) {
  // Set before any FilePath is built, since the absolute and relative forms depend on the working
  // directory.
  setWorkingDirectoryOverride(cwd);
  for (const Case& c : cases) {
    FilePath p(c.text);
    SCOPED_TRACE(std::string(c.text) + " in " + cwd);
    // path is the text exactly as given, backslashes included.
    EXPECT_EQ(p.path, c.text);
    EXPECT_EQ(p.relative, c.relative);
    EXPECT_EQ(p.relativePath, c.relativePath);
    EXPECT_EQ(p.absolutePath, c.absolutePath);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.extension, c.extension);
  }
  // Clearing the override makes getWorkingDirectory report the process's real directory again, as
  // AssetPathAndSegments checks.
  setWorkingDirectoryOverride("");
}

}  // namespace

TEST(FilePath, WindowsWorkingDirectoryTable) {
  // Backslashes become '/', a leading "./" is kept, and each leading ".." removes one folder of
  // C:/game/bin, so "../tools/a.exe" resolves to C:/game/tools/a.exe. D: has no route from C:, so
  // its relative form is the absolute path written with '/'.
  runTable("C:\\game\\bin",
           {
               {"./assets/texture/red.jpg", true, "./assets/texture/red.jpg", "C:/game/bin/./assets/texture/red.jpg",
                "red", "jpg"},
               {"assets\\userconfig.cfg", true, "assets/userconfig.cfg", "C:/game/bin/assets/userconfig.cfg",
                "userconfig", "cfg"},
               {"../tools/a.exe", true, "../tools/a.exe", "C:/game/tools/a.exe", "a", "exe"},
               {"./assets/levels/_levels", true, "./assets/levels/_levels", "C:/game/bin/./assets/levels/_levels",
                "_levels", ""},
               {"console_dump.log", true, "console_dump.log", "C:/game/bin/console_dump.log", "console_dump", "log"},
               {"archive.tar.gz", true, "archive.tar.gz", "C:/game/bin/archive.tar.gz", "archive.tar", "gz"},
               {"readme", true, "readme", "C:/game/bin/readme", "readme", ""},
               {"notes.", true, "notes.", "C:/game/bin/notes.", "notes", ""},
               {"../x", true, "../x", "C:/game/x", "x", ""},
               {"..", true, "..", "C:/game/", ".", ""},
               {"../../../../x", true, "../../../../x", "C:/x", "x", ""},  // never above the drive
               // "a..b" is a name, not a step; a ".." step further in is left to the file system.
               {"a..b", true, "a..b", "C:/game/bin/a..b", "a.", "b"},
               {"sub/../x.nut", true, "sub/../x.nut", "C:/game/bin/sub/../x.nut", "x", "nut"},
               // A dot in a folder name is no extension.
               {"dir.old/file", true, "dir.old/file", "C:/game/bin/dir.old/file", "file", ""},
               // A drive: kept as written with the letter lower-cased; relative form derived.
               {"C:\\Data\\Foo.NUT", false, "../../Data/Foo.NUT", "c:\\Data\\Foo.NUT", "Foo", "NUT"},
               {"c:/game/assets/a.png", false, "../assets/a.png", "c:/game/assets/a.png", "a", "png"},
               {"D:\\other\\b.dds", false, "d:/other/b.dds", "d:\\other\\b.dds", "b", "dds"},
           });
}

TEST(FilePath, LinuxWorkingDirectoryTable) {
  // From /home/u/game/bin, "/tmp/drop.nut" needs four ".." steps, one per folder, to reach the
  // root before going down into tmp.
  runTable("/home/u/game/bin",
           {
               {"./assets/texture/red.jpg", true, "./assets/texture/red.jpg",
                "/home/u/game/bin/./assets/texture/red.jpg", "red", "jpg"},
               {"assets\\userconfig.cfg", true, "assets/userconfig.cfg", "/home/u/game/bin/assets/userconfig.cfg",
                "userconfig", "cfg"},
               {"../tools/a.exe", true, "../tools/a.exe", "/home/u/game/tools/a.exe", "a", "exe"},
               {"../../../../../x", true, "../../../../../x", "/x", "x", ""},  // never above the root
               // A leading '/' is absolute, as a drive is.
               {"/home/u/game/assets/a.png", false, "../assets/a.png", "/home/u/game/assets/a.png", "a", "png"},
               {"/tmp/drop.nut", false, "../../../../tmp/drop.nut", "/tmp/drop.nut", "drop", "nut"},
           });
  // A folder with a '.' in its name is used whole.
  runTable("/home/u/game-1.0",
           {
               {"assets\\userconfig.cfg", true, "assets/userconfig.cfg", "/home/u/game-1.0/assets/userconfig.cfg",
                "userconfig", "cfg"},
               {"../b.release/x", true, "../b.release/x", "/home/u/b.release/x", "x", ""},
           });
}

TEST(FilePath, EmptyTextAndReparse) {
  FilePath empty("");
  EXPECT_TRUE(empty.relative);
  EXPECT_EQ(empty.path, "");
  EXPECT_EQ(empty.absolutePath, "");
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.getFileName(), "");

  setWorkingDirectoryOverride("C:\\game\\bin");
  FilePath p("C:\\Data\\Foo.NUT");
  // getFileName joins name and extension with a dot, and gives the name alone when the extension
  // is empty.
  EXPECT_EQ(p.getFileName(), "Foo.NUT");
  EXPECT_EQ(p.getPath(), "C:\\Data\\Foo.NUT");
  p.parse("");  // only `relative` changes
  EXPECT_TRUE(p.relative);
  EXPECT_EQ(p.getName(), "Foo");
  p.parse("x/readme");  // `path` stays what the constructor was given
  EXPECT_EQ(p.getPath(), "C:\\Data\\Foo.NUT");
  EXPECT_EQ(p.getFileName(), "readme");
  EXPECT_EQ(p.getExtension(), "");
  setWorkingDirectoryOverride("");
}

TEST(FilePath, AssetPathAndSegments) {
  setWorkingDirectoryOverride("C:\\game\\bin");
  // getAssetPath joins the working directory and "assets" with backslashes and appends the
  // argument unchanged, so its '/' stays.
  EXPECT_EQ(getAssetPath(""), "C:\\game\\bin\\assets");
  EXPECT_EQ(getAssetPath("script/a.nut"), "C:\\game\\bin\\assets\\script/a.nut");
  setWorkingDirectoryOverride("");
  // With the override cleared, the working directory is the process's own, as std::filesystem
  // reports it.
  EXPECT_EQ(getWorkingDirectory(), std::filesystem::current_path().string());

  EXPECT_EQ(splitPathSegments("/home/u/bin"), (std::vector<std::string>{"", "home", "u", "bin"}));
  // Backslash and slash both separate, a doubled separator gives an empty segment, and the last
  // segment is cut at its first dot, so "c.d.e" becomes "c".
  EXPECT_EQ(splitPathSegments("a\\b//c.d.e"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(splitPathSegments("x.y"), (std::vector<std::string>{"x.y"}));  // no separator: no cut
  EXPECT_EQ(splitPathSegments(""), (std::vector<std::string>{""}));
}
