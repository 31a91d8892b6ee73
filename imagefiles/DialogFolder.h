#pragma once
// Where the file dialogs start and what Save suggests: the folder of the
// file last opened or saved in this run, at first the user's pictures
// folder (the dialog's own default when there is none), and a name made of
// the image's time, so saving one capture after another needs no typing and
// replaces nothing.

#include <ctime>
#include <string>

std::string ImageDialogFolder();
// Remembers the folder of a file the user opened or saved.
void RememberImageFolder(const std::string& fileName);
// "Ostrane 2027-01-03 10-15-00.png", in local time.
std::string SuggestedImageName(std::time_t imageTime);
