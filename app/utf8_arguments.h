// SPDX-License-Identifier: MIT
// The program's arguments in UTF-8. On Windows the C runtime's argv holds only what the code
// page can spell (a game in a folder named 日本語 would arrive as ???), so they are taken from
// the wide command line instead; elsewhere argv is UTF-8 already and stays as it is.
#pragma once

#include <string>
#include <vector>

class Utf8Arguments {
  public:
    // Points argc and argv at the UTF-8 arguments, which live as long as this object.
    Utf8Arguments(int &argc, char **&argv);

  private:
    std::vector<std::string> text_;
    std::vector<char *> pointers_;
};
