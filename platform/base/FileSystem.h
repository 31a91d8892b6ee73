#pragma once
// Files and folders by UTF-8 name, the user's own folders and the local
// time, one implementation per system.

#include <ctime>
#include <string>

// Creates fileName, empty, only when nothing of that name exists, in one
// step, so two programs racing for a name never both get it. False when the
// name is taken; EFCreateError when it cannot be created for another
// reason (a missing folder, no permission).
bool CreateNewFile(const std::string& fileName);
// Removes a file; false when it could not.
bool RemoveFile(const std::string& fileName);
bool FolderExists(const std::string& folder);
// Whether anything, a file, a folder or a link, has that name.
bool FileExists(const std::string& fileName);
// The folder part of a file name ("." for a bare name).
std::string FolderOf(const std::string& fileName);
// The user's home folder; empty when the system does not say.
std::string HomeFolder();
// The user's pictures folder when it exists; empty otherwise.
std::string PicturesFolder();
// t broken down in the local time zone.
std::tm LocalTime(std::time_t t);
