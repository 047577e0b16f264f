#pragma once

#include <optional>

namespace orvek {

// Answers --help (-h) and --version (-v) on standard output and gives back the exit status;
// nullopt when neither was asked and the window is to start. The console reads nothing else
// from its command line: Qt's own options, such as -platform, are QApplication's.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

}  // namespace orvek
