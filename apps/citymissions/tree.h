#pragma once
// `citymissions tree`: the objects of the running scenes as a script names
// them: one line per object with its path, its active state and, on
// request, its components and their field values.
#include <ostream>

#include "platform/host.h"

namespace cm::script {

struct TreeOptions {
  bool components = false;  // the component types on each object
  bool fields = false;      // and each component's field values (implies components)
};

// Writes every loaded scene, then the objects kept across scene loads.
void WriteObjectTree(Host& host, const TreeOptions& options, std::ostream& out);

}  // namespace cm::script
