// Text that came from outside (a program's output, a dump, a file name, a case) made safe to
// show on a terminal or in a report: control characters and bytes that are not UTF-8 are
// written as visible escapes (`\x1b`, `\x07`, `\xff`, `\u009b`), never passed on raw. Every
// front end writes such text through this one function.
#pragma once
#include <string>
#include <string_view>

struct VisibleOptions {
  bool keep_newline = false;  // a line feed stays a line feed (multi-line text)
  bool keep_tab = true;       // a tab stays a tab
};

std::string ShowControls(std::string_view utf8, VisibleOptions options = {});
// Whether ShowControls would change the text.
bool HasControls(std::string_view utf8, VisibleOptions options = {});
