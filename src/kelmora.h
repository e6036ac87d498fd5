#pragma once
// The framework loader: builds every framework service in its fixed order. A service is built
// the first time it is asked for, so this order is the order of construction, and a service's
// constructor may use only the services above it.

#include <string>
#include <vector>

namespace kelmora {

// kelmora.init: the module search path has no meaning here, so it only runs the loader.
void init();
// The loader itself.
void loadFramework();
// Class-name strings of the framework services in the order the loader builds them.
const std::vector<std::string>& frameworkServiceOrder();

}  // namespace kelmora
