#pragma once

// Pages of the vendor's web site that the program opens in the default browser. The site's
// host is a setting.

#include <string>

#include "foundation/settings_file.h"

namespace zorvane {

// Where a new account is made.
std::string RegistrationPageUrl(const Settings& settings);

}  // namespace zorvane
