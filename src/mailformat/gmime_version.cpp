#include "mailformat/gmime_version.h"

#include <gmime/gmime.h>

namespace tovi {

std::string GMimeVersionText() {
  return "GMime " + std::to_string(gmime_major_version) + "." +
         std::to_string(gmime_minor_version) + "." + std::to_string(gmime_micro_version);
}

}  // namespace tovi
