#pragma once
// Facts and set-up of the program's host process.

#include <string>

namespace kelmora::platform {

// The engine library's version and the operating system, for the first console line.
std::string hostDescription();
// The processor architecture as the host names it ("x86_64", "arm64", ...).
std::string processorArchitecture();
// Makes the folder of the running program the working directory; false when it cannot.
bool enterProgramFolder(const char* argv0);
// Sets an environment variable unless it is set already.
void setDefaultEnvironment(const char* name, const char* value);

}  // namespace kelmora::platform
