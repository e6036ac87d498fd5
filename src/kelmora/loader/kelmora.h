#pragma once
// The framework loader: builds every framework service in its fixed order. A service is built
// the first time it is asked for, so this order is the order of construction, and a service's
// constructor may use only the services above it.

#include <string>
#include <vector>

namespace kelmora {

class ClassRegistry;

// kelmora.init: the module search path has no meaning here, so it only runs the loader.
void init();
// The loader itself. It fills the one class registry (ClassRegistry::global()) with the
// framework's saved classes.
void loadFramework();
// Registers the framework's saved classes, library by library in the library order. A framework
// library with saved classes adds its registration function here (docs/core.md); none has any
// yet, since the framework's saved records (the achievement service's) fill existing objects.
void registerFrameworkClasses(ClassRegistry& classes);
// Class-name strings of the framework services in the order the loader builds them.
const std::vector<std::string>& frameworkServiceOrder();

}  // namespace kelmora
