// The user's pictures folder as the desktop's user-dirs file names it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/base/Exceptions.h"
#include "platform/base/FileSystem.h"

namespace fs = std::filesystem;

TEST(FileSystemTest, PicturesFolderFollowsTheUserDirsFile) {
  const fs::path home = fs::temp_directory_path() / ("ostrane-home-" + std::to_string(std::random_device{}()));
  fs::create_directories(home / ".config");
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(PicturesFolder(), "") << "no folder, no pictures folder";
  fs::create_directories(home / "Pictures");
  EXPECT_EQ(PicturesFolder(), (home / "Pictures").string()) << "the default without a user-dirs file";
  fs::create_directories(home / "Bilder");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by the desktop\n"
                                                        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                        "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(PicturesFolder(), (home / "Bilder").string());
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << (home / "Pictures").string() << "\"\n";
  EXPECT_EQ(PicturesFolder(), (home / "Pictures").string()) << "an absolute folder";
  fs::remove_all(home);
}

TEST(FileSystemTest, NewFilesAndFolders) {
  const fs::path folder = fs::temp_directory_path() / ("ostrane-fs-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  const std::string name = (folder / "a.png").string();
  EXPECT_TRUE(CreateNewFile(name));
  EXPECT_FALSE(CreateNewFile(name)) << "taken";
  EXPECT_THROW(CreateNewFile((folder / "missing" / "a.png").string()), EFCreateError);
  EXPECT_TRUE(FolderExists(folder.string()));
  EXPECT_FALSE(FolderExists(name));
  EXPECT_EQ(FolderOf(name), folder.string());
  EXPECT_EQ(FolderOf("a.png"), ".");
  EXPECT_EQ(FolderOf("/a.png"), "/");
  EXPECT_TRUE(RemoveFile(name));
  EXPECT_FALSE(RemoveFile(name));
  fs::remove_all(folder);
}
